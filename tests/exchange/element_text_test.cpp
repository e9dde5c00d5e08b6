// The element text format on real collections: a branch with every component type, texts
// in several scripts, a repetition history and a category goes to text, into a new
// collection and out again unchanged; learning data
// and backups come back into the elements they came from; damaged files import their
// good part and leave the rest of the collection alone.
#include "exchange/element_text_fixture.h"

namespace qv {
namespace {

TEST_F(ElementTextTest, BranchGoesThroughTextIntoANewCollectionAndComesOutTheSame) {
  TDatabase& a = Open("a");
  const std::int32_t branch = BuildBranch(a);
  const std::string first = ExportText(a, branch, "first.txt");
  const std::string aPath = a.CollectionPath();
  for (const char* line : {"Type=ELLIPSE", "Type=OLE", "Type=HTML", "RTFName=rich note", "FontName=Arial",
                           "CategoryName=Languages", "Begin RepHist #", "Rep=2 Date=", "ImageName=Map",
                           "StopButtonText=Halt", "OLEName=Sheet", "SoundName=Say", "\x02" "second line"})
    EXPECT_NE(first.find(line), std::string::npos) << line;

  TDatabase& b = Open("b");
  Use(b);
  TTransferCounts counts;
  ASSERT_TRUE(ImportCollectionText(b, home_.File("first.txt"), timText, 1, counts));
  EXPECT_EQ(counts.imported, 2);
  EXPECT_EQ(counts.errors, 0);
  const std::string second = ExportText(b, branch, "second.txt");
  EXPECT_EQ(Normalized(second, {b.CollectionPath()}), Normalized(first, {aPath}));
  // The objects came over as copies in the new collection.
  EXPECT_NE(second.find(b.CollectionPath()), std::string::npos);
}

// Two HTML texts that link to each other (by slot file and by element number) come
// into a collection that already holds members at their slots and elements at their
// numbers: their links are rewritten to the new slots and elements.
TEST_F(ElementTextTest, LinksBetweenImportedHtmlTextsFollowTheirNewSlotsAndElements) {
  struct TPage {
    std::int32_t element = 0;
    std::int32_t member = 0;
    std::int32_t slot = 0;
  };
  // The page's element, HTML member and slot, under the parent.
  auto addPage = [&](TDatabase& db, std::int32_t parent, const char16_t* title, const std::string& body) {
    TPage page;
    page.element = db.AddElement(0, parent, etTopic, 0);
    db.SetTitleText(page.element, title);
    TRegistry* texts = db.GetRegistry(rkText);
    page.member = ImportHTMLFile(db, *texts, File(WideToUtf8(title) + ".htm", "<html><body>" + body + "</body></html>"), true);
    page.slot = texts->GetFilespaceSlot(page.member);
    TComponentData& data = db.ComponentData();
    TDisposeOnExit dispose(data);
    data.DisposeComponents();
    data.SetElementNumber(page.element);
    EXPECT_TRUE(data.NewComponent(1, ctHTML));
    data.SetTextMember(1, page.member, false);
    data.Save(page.element);
    return page;
  };
  // A slot link says "page"; an element link shows the element's number.
  auto link = [](const char* key, std::int32_t n) {
    const std::string text = std::string(key) == kSlotFileKey ? "page" : std::to_string(n);
    return "<a href=\"" + std::string(key) + std::to_string(n) + ")\">" + text + "</a>";
  };
  TDatabase& a = Open("a");
  const std::int32_t branch = a.AddElement(0, 1, etTopic, 0);
  a.SetTitleText(branch, u"Pages");
  const TPage alpha = addPage(a, branch, u"alpha", "Alpha");
  const TPage beta = addPage(a, branch, u"beta", "Beta");
  // Each page's file links to the other's slot and element.
  const std::string alphaFile = a.GetSlotPath(alpha.slot, "htm", stPrimary);
  const std::string betaFile = a.GetSlotPath(beta.slot, "htm", stPrimary);
  WriteBytes(alphaFile, "<html><body>Alpha " + link(kSlotFileKey, beta.slot) + " " + link(kElementNoKey, beta.element) +
                            "</body></html>");
  WriteBytes(betaFile, "<html><body>Beta " + link(kSlotFileKey, alpha.slot) + " " + link(kElementNoKey, alpha.element) +
                           "</body></html>");
  ExportText(a, branch, "pages.txt");

  // The other collection already holds members at those slots and elements at those
  // numbers.
  TDatabase& b = Open("b");
  for (int i = 0; i < 3; ++i) {
    b.AddElement(0, 1, etTopic, 0);
    ImportHTMLFile(b, *b.GetRegistry(rkText), File("other" + std::to_string(i) + ".htm", "<html><body>Other " + std::to_string(i) + "</body></html>"), true);
  }
  TTransferCounts counts;
  ASSERT_TRUE(ImportCollectionText(b, home_.File("pages.txt"), timText, 1, counts));
  EXPECT_EQ(counts.imported, 3);
  // The imported pages, by their titles.
  std::map<std::u16string, TPage> pages;
  for (std::int32_t n = 1; n <= b.GetElementCount(); ++n) {
    const std::u16string title = b.GetTitleText(n);
    if (title != u"alpha" && title != u"beta") continue;
    TComponentData data(b);
    TDisposeOnExit dispose(data);
    ASSERT_TRUE(data.LoadElement(n));
    TPage& page = pages[title];
    page.element = n;
    page.member = data.GetTextMember(1);
    page.slot = b.GetRegistry(rkText)->GetFilespaceSlot(page.member);
  }
  ASSERT_EQ(pages.size(), 2u);
  const TPage& newAlpha = pages[u"alpha"];
  const TPage& newBeta = pages[u"beta"];
  ASSERT_NE(newAlpha.slot, alpha.slot);
  ASSERT_NE(newBeta.element, beta.element);
  EXPECT_EQ(ReadBytes(b.GetSlotPath(newAlpha.slot, "htm", stPrimary)),
            "<html><body>Alpha " + link(kSlotFileKey, newBeta.slot) + " " + link(kElementNoKey, newBeta.element) +
                "</body></html>");
  EXPECT_EQ(ReadBytes(b.GetSlotPath(newBeta.slot, "htm", stPrimary)),
            "<html><body>Beta " + link(kSlotFileKey, newAlpha.slot) + " " + link(kElementNoKey, newAlpha.element) +
                "</body></html>");
}

// A pasted element's HTML text from another collection links to its own new slot and
// number; a link to an element that stayed behind loses its target. Pasted within its own
// collection the copy takes the same member (of the name and the file's size) and keeps
// every link.
TEST_F(ElementTextTest, PastedHtmlLinksFollowTheElementIntoAnotherCollection) {
  // A slot link says "file"; an element link shows the element's number.
  auto link = [](const char* key, std::int32_t n) {
    const std::string text = std::string(key) == kSlotFileKey ? "file" : std::to_string(n);
    return "<a href=\"" + std::string(key) + std::to_string(n) + ")\">" + text + "</a>";
  };
  // An element whose HTML text links to its own file, to itself and to the root's child.
  TDatabase& a = Open("a");
  const std::int32_t other = a.AddElement(0, 1, etTopic, 0);
  const std::int32_t page = a.AddElement(0, 1, etTopic, 0);
  TRegistry* aTexts = a.GetRegistry(rkText);
  const std::int32_t member = ImportHTMLFile(a, *aTexts, File("page.htm", "<html><body>Page</body></html>"), true);
  const std::int32_t slot = aTexts->GetFilespaceSlot(member);
  {
    TComponentData data(a);
    TDisposeOnExit dispose(data);
    data.SetElementNumber(page);
    ASSERT_TRUE(data.NewComponent(1, ctHTML));
    data.SetTextMember(1, member, false);
    data.Save(page);
  }
  const std::string body = "<html><body>" + link(kSlotFileKey, slot) + " " + link(kElementNoKey, page) + " " +
                           link(kElementNoKey, other) + "</body></html>";
  WriteBytes(a.GetSlotPath(slot, "htm", stPrimary), body);
  const std::string copied = ElementClipboardText(a, page);
  // The slot of the HTML text of element n.
  auto textSlot = [](TDatabase& db, std::int32_t n) {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    EXPECT_TRUE(data.LoadElement(n));
    return db.GetRegistry(rkText)->GetFilespaceSlot(data.GetTextMember(1));
  };
  auto paste = [&](TDatabase& db) {
    TTransferredElement element;
    EXPECT_TRUE(ReadElementText(copied, element));
    const std::int32_t n = db.AddElement(0, 1, etTopic, 0);
    EXPECT_TRUE(FillElementFromText(db, n, element));
    return n;
  };
  const std::int32_t again = paste(a);
  ASSERT_EQ(textSlot(a, again), slot);
  EXPECT_EQ(ReadBytes(a.GetSlotPath(textSlot(a, again), "htm", stPrimary)), body);

  // The other collection already holds members at those slots and elements at those numbers.
  TDatabase& b = Open("b");
  for (int i = 0; i < 4; ++i) {
    b.AddElement(0, 1, etTopic, 0);
    ImportHTMLFile(b, *b.GetRegistry(rkText), File("o" + std::to_string(i) + ".htm", "<html><body>O</body></html>"), true);
  }
  const std::int32_t n = paste(b);
  const std::int32_t newSlot = textSlot(b, n);
  ASSERT_NE(newSlot, slot);
  ASSERT_NE(n, page);
  EXPECT_EQ(ReadBytes(b.GetSlotPath(newSlot, "htm", stPrimary)), "<html><body>" + link(kSlotFileKey, newSlot) + " " + link(kElementNoKey, n) +
                                 " (unavailable)</body></html>");
}

TEST_F(ElementTextTest, TemplateTextFilesKeepTheComponentsAndTheTask) {
  TDatabase& a = Open("a");
  const std::int32_t item = BuildBranch(a) + 1;
  TComponentData own(a);
  TDisposeOnExit disposeOwn(own);
  ASSERT_TRUE(own.LoadElement(item));
  const std::string file = home_.File("layout.TPL");
  ASSERT_TRUE(SaveComponentsToTextFile(own, file));
  const std::string text = ReadBytes(file);
  EXPECT_EQ(text.rfind("ElementColor=", 0), 0u);
  EXPECT_NE(text.find("\r\n  Type=Text\r\n"), std::string::npos);  // indented inside its block
  TComponentData loaded(a);
  TDisposeOnExit disposeLoaded(loaded);
  TElementParameters p = loaded.Parameters();
  p.Category = 0;
  loaded.SetParameters(p);
  ASSERT_TRUE(LoadComponentsFromTextFile(loaded, file));
  EXPECT_EQ(loaded.ComponentCount(), own.ComponentCount());
  // The category lines of a template are not read: the element keeps its own.
  EXPECT_EQ(loaded.Parameters().Category, 0);
  TStringList before, after;
  ComponentsToList(own, before);
  ComponentsToList(loaded, after);
  auto withoutCategory = [](const TStringList& list) {
    std::vector<std::string> lines;
    for (const std::string& line : list.Lines())
      if (line.rfind("Category", 0) != 0) lines.push_back(line);
    return lines;
  };
  EXPECT_EQ(withoutCategory(after), withoutCategory(before));
}

TEST_F(ElementTextTest, ComponentLinesThatDoNotReadAreReportedAndSkipped) {
  TDatabase& db = Open("c");
  Use(db);
  struct TCase {
    std::vector<std::string> lines;
    int components;
    std::string message;  // a box text that must have been shown ("" none)
  };
  const std::vector<TCase> cases = {
      {{"ComponentNo=1", "Begin Component #1", "Type=Text", "Cors=(1,2)", "Text=x", "End Component #1"},
       1, "Cannot read coordinates"},
      {{"ComponentNo=1", "Begin Component #1", "Type=Gadget", "Text=x", "End Component #1"}, 1, ""},
      {{"ComponentNo=2", "Begin Component #1", "Type=Text", "Center=300", "End Component #1", "Begin Component #2",
        "Type=RECT", "Style=258", "End Component #2"},
       1, "Cannot read text element"},
      {{"ComponentNo=3", "Begin Component #1", "Type=Text", "End Component #1"},
       1,
       "Wrong component count\r\nExpected=3\r\nFound=1"},
      {{"Hyperlink=5", "Begin Component #1"}, 0, "Wrong token found"},
      // A text that tells of element texts is a value like any other.
      {{"ComponentNo=2", "Begin Component #1", "Type=Text", "Text=ends at End Element #3, Begin Component #2",
        "End Component #1", "Begin Component #2", "Type=RECT", "End Component #2"},
       2, ""},
  };
  for (const TCase& c : cases) {
    boxes_.shown.clear();
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    std::size_t pos = 0;
    TComponentReadContext context;
    LoadComponentsFromList(data, c.lines, pos, context);
    EXPECT_EQ(data.ComponentCount(), c.components) << c.lines[2 % c.lines.size()];
    bool shown = c.message.empty();
    for (const std::string& text : boxes_.Texts()) shown |= text.find(c.message) != std::string::npos;
    EXPECT_TRUE(shown) << c.message;
  }
  // A coordinates failure gives the fallback place; a style keeps its low byte.
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  std::size_t pos = 0;
  LoadComponentsFromList(data, {"ComponentNo=1", "Begin Component #1", "Type=rect", "Cors=(1,x,3,4)", "Style=258",
                                "End Component #1"}, pos, TComponentReadContext{});
  ASSERT_EQ(data.ComponentCount(), 1);
  const auto* shape = reinterpret_cast<const TShapeComponent*>(data.GetComponentRecord(1));
  EXPECT_EQ(shape->Head.Left, 10);
  EXPECT_EQ(shape->Head.Width, 300);
  EXPECT_EQ(shape->Style, 2);
}

// A pasted text whose component list does not read whole, or a template file without a
// component part, replaces nothing: the element keeps its components on disk, no text
// member is added, and the first failure comes back instead of being shown; a whole one
// replaces them.
TEST_F(ElementTextTest, ADamagedComponentListReplacesNothing) {
  TDatabase& db = Open("d");
  const std::int32_t n = db.AddElement(0, 1, etItem, 0);
  TRegistry* texts = db.GetRegistry(rkText);
  {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    data.SetElementNumber(n);
    for (int c = 1; c <= 2; ++c) {
      data.NewComponent(c, ctText);
      data.SetTextMember(c, texts->AddText(c == 1 ? u"Capital of France?" : u"Paris"), false);
    }
    data.SetModified();
    data.Save(n);
  }
  const auto stored = [&] { return test::ComponentTexts(db, n); };
  const std::vector<std::u16string> before = stored();
  const struct {
    std::vector<std::string> lines;
    const char* fault;
  } cases[] = {
      {{"garbage", "Begin Component #1", "Type=Nope"}, "Wrong token found"},
      {{"ComponentNo=2", "Begin Component #1", "Type=Nope", "Cors=(zz", "Text=new", "End Element #2"},
       "Cannot read coordinates"},
      {{"ComponentNo=2", "Begin Component #1", "Type=Text", "Text=new", "End Component #1"},
       "Wrong component count"},
      {{"ComponentNo=1", "Begin Component #1", "Type=Text", "Text=new", "DisplayAt=999", "End Component #1"},
       "Cannot read Display At parameters"},
      // A document or a picture the list names that is gone.
      {{"ComponentNo=1", "Begin Component #1", "Type=HTML", "HTMName=gone", "HTMFile=" + home_.File("gone.htm"),
        "End Component #1"},
       "File not found"},
      {{"ComponentNo=1", "Begin Component #1", "Type=Image", "ImageName=gone", "ImageFile=" + home_.File("gone.png"),
        "End Component #1"},
       "File not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    boxes_.shown.clear();
    const std::int32_t members = texts->GetMemberCount();
    std::string fault;
    TTransferredElement pasted;
    pasted.lines = c.lines;
    pasted.componentsAt = 0;
    EXPECT_FALSE(ReplaceComponentsFromText(db, n, pasted, true, &fault));
    EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(texts->GetMemberCount(), members);
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.LastText();
  }
  // A template file without a component part is no template: nothing changes.
  std::string fault;
  WriteBytes(home_.File("bad.tpl"), "garbage\r\nBegin Component #1\r\nType=Nope\r\n");
  EXPECT_FALSE(ReplaceComponentsFromTemplateFile(db, n, home_.File("bad.tpl"), fault));
  EXPECT_NE(fault.find("Wrong token found"), std::string::npos) << fault;
  EXPECT_EQ(stored(), before);
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.LastText();
  EXPECT_FALSE(ReplaceComponentsFromTemplateFile(db, n, home_.File("missing.tpl"), fault));
  EXPECT_NE(fault.find("missing.tpl"), std::string::npos) << fault;
  WriteBytes(home_.File("good.tpl"), "ComponentNo=1\r\nBegin Component #1\r\nType=Text\r\nText=new\r\n"
                                     "End Component #1\r\n");
  EXPECT_TRUE(ReplaceComponentsFromTemplateFile(db, n, home_.File("good.tpl"), fault));
  EXPECT_TRUE(fault.empty()) << fault;
  EXPECT_EQ(stored(), std::vector<std::u16string>{u"new"});
}

// A template file with faults inside its component part loads what reads, as the element
// text's reader does: a coordinate that does not read gives the fallback place, an empty
// block is dropped and the next one takes its number, and the count not met is said.
TEST_F(ElementTextTest, ATemplateFileWithFaultsLoadsWhatReads) {
  TDatabase& db = Open("t");
  const std::int32_t n = db.AddElement(0, 1, etItem, 0);
  WriteBytes(home_.File("faulty.tpl"),
             "ComponentNo=3\r\nBegin Component #1\r\nType=Text\r\nCors=(x,20,3000,2000)\r\nText=first\r\n"
             "End Component #1\r\nBegin Component #2\r\nEnd Component #2\r\nBegin Component #3\r\nType=Text\r\n"
             "Cors=(100,200,300,400)\r\nText=second\r\nEnd Component #3\r\n");
  std::string fault;
  EXPECT_TRUE(ReplaceComponentsFromTemplateFile(db, n, home_.File("faulty.tpl"), fault)) << fault;
  EXPECT_EQ(test::ComponentTexts(db, n), (std::vector<std::u16string>{u"first", u"second"}));
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  ASSERT_TRUE(data.LoadElement(n));
  const auto* first = reinterpret_cast<const TComponentHead*>(data.GetComponentRecord(1));
  EXPECT_EQ(std::make_tuple(first->Left, first->Top, first->Width, first->Height),
            std::make_tuple(std::int16_t{10}, std::int16_t{10}, std::int16_t{300}, std::int16_t{200}));
  const std::vector<std::string> shown = boxes_.Texts();
  ASSERT_EQ(shown.size(), 2u) << boxes_.LastText();
  EXPECT_NE(shown[0].find("Cannot read coordinates"), std::string::npos) << shown[0];
  EXPECT_NE(shown[1].find("Wrong component count\r\nExpected=3\r\nFound=2"), std::string::npos) << shown[1];
}

// The import's words for types and statuses are the collection's keywords, in any case; a
// word it does not know is named upper-cased in the debugging line.
TEST_F(ElementTextTest, TypeAndStatusWordsAreReadAsKeywords) {
  EXPECT_EQ(ElementTypeFromName(" task "), etTask);
  EXPECT_EQ(ElementTypeFromName("Neutral"), etNeutral);
  EXPECT_EQ(ElementStatusFromName("memorized"), esMemorized);
  SetDebuggingOption(true);
  boxes_.shown.clear();
  EXPECT_EQ(ElementTypeFromName("gadget"), etItem);
  EXPECT_EQ(ElementStatusFromName("Lost"), esDismissed);
  SetDebuggingOption(false);
  const std::vector<std::string> shown = boxes_.Texts();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find("Wrong element type: GADGET"), std::string::npos) << shown[0];
  EXPECT_NE(shown[1].find("Wrong element status: LOST"), std::string::npos) << shown[1];
}

// A plain text too long for the line alone names the text pool it lies in by its whole
// path, where a reader in another folder finds it.
TEST_F(ElementTextTest, ALongTextNamesItsPoolByItsPath) {
  TDatabase& db = Open("p");
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  data.SetElementNumber(db.AddElement(0, 1, etItem, 0));
  data.NewComponent(1, ctText);
  data.SetTextMember(1, db.GetRegistry(rkText)->AddText(std::u16string(100, u'w')), false);
  TStringList list;
  ComponentsToList(data, list);
  std::string pool;
  for (const std::string& line : list.Lines())
    if (line.rfind("TextFile=", 0) == 0) pool = line.substr(9);
  EXPECT_TRUE(fs::path(pool).is_absolute()) << pool;
  EXPECT_TRUE(fs::is_regular_file(pool)) << pool;
}

// A file named by the text that does not become a member is reported as one the element
// could not integrate; the component stays (an RTF text keeps its name as a plain text).
TEST_F(ElementTextTest, FilesThatDoNotComeInAreReportedAsNotIntegrated) {
  TDatabase& db = Open("g");
  Use(db);
  const std::string pool = File("text.rtf", "{\\rtf1 short}");
  const std::string blank = File("blank.png", "");
  struct TCase {
    std::vector<std::string> keys;
    bool inPlace;
    std::string message;
  };
  const std::vector<TCase> cases = {
      // The pool ends long before the piece.
      {{"Type=RTF", "RTFName=rich note", "RTFFile=" + pool, "RTFPos=5", "RTFLen=500"}, false,
       "Cannot integrate file RTF file"},
      // An empty picture cannot be linked where it lies, nor copied in.
      {{"Type=Image", "ImageName=blank", "ImageFile=" + blank}, true, "Cannot integrate file " + blank},
      {{"Type=Image", "ImageName=blank", "ImageFile=" + blank}, false, "Cannot integrate file " + blank},
  };
  // Named as given, without asking, as an import does.
  const TRegistrySwitches switches = RegistrySwitches();
  RegistrySwitches().Quiet = true;
  for (const TCase& c : cases) {
    boxes_.shown.clear();
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    ReadOneComponent(data, c.keys, c.inPlace);
    EXPECT_EQ(data.ComponentCount(), 1) << c.keys[0];
    const std::vector<std::string> texts = boxes_.Texts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [&](const std::string& text) { return text.rfind(c.message, 0) == 0; }),
              1)
        << c.message;
  }
  RegistrySwitches() = switches;
  EXPECT_EQ(db.GetRegistry(rkImage)->GetMemberCount(), 0);
  std::int32_t note = 0;
  EXPECT_TRUE(db.GetRegistry(rkText)->FindMember("rich note", note) && note > 0);
  EXPECT_NE(db.GetRegistry(rkText)->GetMemberFormat(note), mfRtf);
}

// An RTF text names a member of this collection when a member of its name holds a
// document of its length: that member is taken as it is, its document untouched; a
// document of another length comes in as a member of its own, and the member of the name
// keeps its document.
TEST_F(ElementTextTest, AnRtfMemberOfTheNameAndLengthIsTakenAsItIs) {
  TDatabase& db = Open("r");
  Use(db);
  TRegistry& texts = *db.GetRegistry(rkText);
  const std::string own = "{\\rtf1 own document}";
  const std::int32_t note = texts.AddText(u"rich note");
  ASSERT_GT(note, 0);
  ASSERT_TRUE(IntegrateRTFText(db, texts, note, own, false));
  ASSERT_EQ(texts.GetMemberFormat(note), mfRtf);
  const std::int32_t length = texts.GetSlotData(note);
  // Another collection's pool: a document of the same length, and a longer one after it.
  const std::string other = "{\\rtf1 abc document}";
  ASSERT_EQ(other.size(), own.size());
  const std::string longer = "{\\rtf1 a longer document}";
  const std::string pool = File("other.rtf", other + longer);
  const auto document = [&](std::int32_t member) {
    const std::string temp = File("out.rtf", "");
    EXPECT_TRUE(ExtractRTFFile(RtfPoolFile(texts), texts.GetFilespaceSlot(member), temp, texts.GetSlotData(member)));
    return ReadTextFile(temp);
  };
  struct TCase {
    std::int32_t position, length;
    bool named;            // the component holds the member of the name
    std::string document;  // the document of the member it holds
  };
  const std::vector<TCase> cases = {
      {1, length, true, own},
      {length + 1, static_cast<std::int32_t>(longer.size()), false, longer},
  };
  for (const TCase& c : cases) {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    std::size_t pos = 0;
    LoadComponentsFromList(data, {"ComponentNo=1", "Begin Component #1", "Type=RTF", "RTFName=rich note",
                                  "RTFFile=" + pool, "RTFPos=" + std::to_string(c.position),
                                  "RTFLen=" + std::to_string(c.length), "End Component #1"},
                           pos, TComponentReadContext{});
    ASSERT_EQ(data.ComponentCount(), 1);
    const std::int32_t held = data.GetTextMember(1);
    EXPECT_EQ(held == note, c.named) << c.position;
    EXPECT_EQ(document(held), c.document) << c.position;
    EXPECT_EQ(document(note), own) << c.position;
  }
}

// An RTF document that comes in under a name that a member of this collection has (an RTF
// member of another length, a plain text, an HTML text) becomes a member of its own under
// a unique name; the member of the name keeps its format, text and document for the
// elements that use it.
TEST_F(ElementTextTest, AnRtfDocumentUnderATakenNameComesInAsAMemberOfItsOwn) {
  TDatabase& db = Open("u");
  TRegistry& texts = *db.GetRegistry(rkText);
  const std::string incoming = "{\\rtf1 the incoming document}";
  const std::string pool = File("incoming.rtf", incoming);
  struct TCase {
    std::string name;
    std::function<bool(std::int32_t)> fill;  // gives the member of the name its content
  };
  const std::vector<TCase> cases = {
      {"rich note", [&](std::int32_t m) { return IntegrateRTFText(db, texts, m, "{\\rtf1 own}", false); }},
      {"plain note", [](std::int32_t) { return true; }},
      {"html note", [&](std::int32_t m) { return WriteHTMLToMember(db, texts, "<p>html note</p>", m); }},
  };
  const auto nameOf = [&](std::int32_t member) {
    std::int32_t read = member;
    return WideToUtf8(texts.GetMemberText(read));
  };
  for (const TCase& c : cases) {
    const std::int32_t named = texts.AddText(Utf8ToWide(c.name));
    ASSERT_GT(named, 0);
    ASSERT_TRUE(c.fill(named)) << c.name;
    const auto content = [&] {
      return std::make_tuple(nameOf(named), texts.GetMemberFormat(named), texts.GetFilespaceSlot(named),
                             texts.GetSlotData(named), ReadMemberRTF(texts, named), GetTextMemberHTML(db, named));
    };
    const auto before = content();
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    std::size_t pos = 0;
    LoadComponentsFromList(data, {"ComponentNo=1", "Begin Component #1", "Type=RTF", "RTFName=" + c.name,
                                  "RTFFile=" + pool, "RTFPos=1", "RTFLen=" + std::to_string(incoming.size()),
                                  "End Component #1"},
                           pos, TComponentReadContext{});
    ASSERT_EQ(data.ComponentCount(), 1);
    const std::int32_t held = data.GetTextMember(1);
    EXPECT_NE(held, named) << c.name;
    EXPECT_TRUE(content() == before) << c.name;
    EXPECT_EQ(ReadMemberRTF(texts, held), incoming) << c.name;
    const std::string unique = nameOf(held);
    EXPECT_TRUE(unique.size() > c.name.size() && unique.rfind(c.name, 0) == 0) << unique;
  }
}

// Two members may share a name: when the search gives the one before, the RTF member
// numbered after it, of the text's length, is the one named; neither is written.
TEST_F(ElementTextTest, TheRtfMemberAfterTheOneFoundIsTakenAsItIs) {
  TDatabase& db = Open("n");
  TRegistry& texts = *db.GetRegistry(rkText);
  ASSERT_GT(texts.AddText(u"a first note"), 0);
  const std::int32_t plain = texts.AddText(u"plain note");
  const std::int32_t rich = texts.AddText(u"rich note");
  ASSERT_EQ(rich, plain + 1);
  ASSERT_TRUE(IntegrateRTFText(db, texts, rich, "{\\rtf1 own document}", false));
  // The plain member takes the same name: the search now gives it.
  texts.RenameMember(plain, "rich note", false);
  std::int32_t found = 0;
  ASSERT_TRUE(texts.FindMember("rich note", found));
  ASSERT_EQ(found, plain);
  const std::string pool = ReadBytes(RtfPoolFile(texts));
  const std::string other = File("other.rtf", "{\\rtf1 abc document}");
  TComponentData data(db);
  TDisposeOnExit dispose(data);
  std::size_t pos = 0;
  LoadComponentsFromList(data, {"ComponentNo=1", "Begin Component #1", "Type=RTF", "RTFName=rich note",
                                "RTFFile=" + other, "RTFPos=1", "RTFLen=" + std::to_string(texts.GetSlotData(rich)),
                                "End Component #1"},
                         pos, TComponentReadContext{});
  ASSERT_EQ(data.ComponentCount(), 1);
  EXPECT_EQ(data.GetTextMember(1), rich);
  EXPECT_EQ(ReadBytes(RtfPoolFile(texts)), pool);
  EXPECT_NE(texts.GetMemberFormat(plain), mfRtf);
}

// The files an element text names come in with members that find them again: a picture
// by the format of its extension, an HTML text as the other files, copied in or taken
// where they lie in another filespace (which becomes the secondary storage).
TEST_F(ElementTextTest, FilesNamedByTheTextAreFoundThroughTheirMembers) {
  const std::string picture = File("pic.png", "\x89PNG\r\n\x1a\n0000");
  const std::string page = File("page.htm", "<html><body>page text</body></html>");
  const std::string storedPicture = SlotFile("store", 5, "png", "\x89PNG\r\n\x1a\n0000");
  const std::string storedPage = SlotFile("store", 6, "htm", "<html><body>page text</body></html>");
  struct TCase {
    std::string collection;
    std::vector<std::string> keys;
    TRegistryKind kind;
    std::string file;
    bool inPlace;
  };
  const std::vector<TCase> cases = {
      {"png", {"Type=Image", "ImageName=pic", "ImageFile=" + picture}, rkImage, picture, false},
      {"png-in-place", {"Type=Image", "ImageName=pic", "ImageFile=" + storedPicture}, rkImage, storedPicture, true},
      {"htm", {"Type=HTML", "HTMName=page text", "HTMFile=" + page}, rkText, page, false},
      {"htm-in-place", {"Type=HTML", "HTMName=page text", "HTMFile=" + storedPage}, rkText, storedPage, true},
  };
  for (const TCase& c : cases) {
    TDatabase& db = Open(c.collection);
    // Named as given, without asking, as an import does.
    const TRegistrySwitches switches = RegistrySwitches();
    RegistrySwitches().Quiet = true;
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    ReadOneComponent(data, c.keys, c.inPlace);
    RegistrySwitches() = switches;
    ASSERT_EQ(data.ComponentCount(), 1) << c.collection;
    std::int32_t member = c.kind == rkText ? data.GetTextMember(1) : data.GetImageMember(1);
    ASSERT_GT(member, 0) << c.collection;
    std::string path;
    ASSERT_EQ(GetMemberFile(db, *db.GetRegistry(c.kind), member, fmSearch, path, false), mfsFound) << c.collection;
    EXPECT_EQ(ReadBytes(path), ReadBytes(c.file)) << c.collection;
    EXPECT_EQ(fs::equivalent(path, c.file), c.inPlace) << c.collection;
  }
}

// Files left where they lie belong to the collection only as its secondary storage: the
// first filespace met becomes it; a file of another filespace, or one at no slot's place,
// is copied in; nothing links to a file outside the collection's storages.
TEST_F(ElementTextTest, FilesLeftWhereTheyLieMakeTheSecondaryStorage) {
  TDatabase& db = Open("secondary");
  const std::string first = SlotFile("store", 1200, "png", "\x89PNG\r\n\x1a\nfirst");
  const std::string other = SlotFile("elsewhere", 1201, "png", "\x89PNG\r\n\x1a\nother");
  const std::string loose = File("loose.png", "\x89PNG\r\n\x1a\nloose");
  const std::string store = home_.File("files/store");
  TRegistry& images = *db.GetRegistry(rkImage);
  const auto read = [&](const std::string& file) {
    const TRegistrySwitches switches = RegistrySwitches();
    RegistrySwitches().Quiet = true;
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    ReadOneComponent(data, {"Type=Image", "ImageName=" + fs::path(file).stem().string(), "ImageFile=" + file}, true);
    RegistrySwitches() = switches;
    return data.ComponentCount() == 1 ? data.GetImageMember(1) : 0;
  };
  const auto shown = [&](const std::string& text) {
    const auto texts = boxes_.Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  const auto primary = [&](std::int32_t member) {
    std::string path;
    return GetMemberFile(db, images, member, fmPrimary, path, false) == mfsFound;
  };

  boxes_.shown.clear();
  const std::int32_t kept = read(first);
  ASSERT_GT(kept, 0);
  EXPECT_TRUE(shown("Warning! Creating secondary storage at:\r\n   " + store)) << ::testing::PrintToString(boxes_.Texts());
  EXPECT_EQ(db.SecondaryStorageFolder(), store);
  EXPECT_EQ(db.CollectionIni()->ReadString("Storage", "Secondary", ""), store);
  // The member holds the file's own slot, found in the secondary storage where it lies.
  EXPECT_EQ(images.GetFilespaceSlot(kept), 1200);
  EXPECT_FALSE(db.IsSlotFree(1200));
  EXPECT_TRUE(db.IsSlotFree(1199)) << "the slots counted on the way are free";
  std::string path;
  std::int32_t m = kept;
  ASSERT_EQ(GetMemberFile(db, images, m, fmSearch, path, false), mfsFound);
  EXPECT_TRUE(fs::equivalent(path, first));
  EXPECT_FALSE(primary(kept));
  EXPECT_FALSE(IsLinkedMember(db, images, kept));

  boxes_.shown.clear();
  const std::int32_t copied = read(other);
  ASSERT_GT(copied, 0);
  EXPECT_TRUE(shown("Secondary storage conflict!\r\n   Storage requested: " + home_.File("files/elsewhere") +
                           "\r\n   Storage used: " + store))
      << ::testing::PrintToString(boxes_.Texts());
  EXPECT_TRUE(primary(copied));
  EXPECT_EQ(db.SecondaryStorageFolder(), store);

  const std::int32_t alsoCopied = read(loose);
  ASSERT_GT(alsoCopied, 0);
  EXPECT_TRUE(primary(alsoCopied));
  EXPECT_FALSE(IsLinkedMember(db, images, alsoCopied));
}

TEST_F(ElementTextTest, AFontIsTakenByNameOrAddedOnlyWhenTheTextGivesOne) {
  TDatabase& db = Open("f");
  auto* fonts = dynamic_cast<TFontRegistry*>(db.GetRegistry(rkFont));
  ASSERT_NE(fonts, nullptr);
  TFontRecord arial{};
  DefaultFontRecord(arial);
  arial.Name.Assign("Arial");
  arial.Size = 12;
  const std::int32_t known = fonts->AddFont(arial, "Body", false);
  ASSERT_GT(known, 0);
  struct TCase {
    std::vector<std::string> fontLines;
    bool added;      // a font member was added
    bool takesKnown; // the component holds the known member
  };
  const std::vector<TCase> cases = {
      {{"FontMember=Body", "FontName=Arial", "FontSize=12"}, false, true},
      {{"FontMember=Headline", "FontName=Arial", "FontSize=14"}, true, false},
      // A text without a font of its own adds none, whatever the member is called.
      {{"FontMember=Caption", "FontName=default"}, false, false},
      {{"FontMember=Caption", "FontName=DEFAULT", "FontSize=14"}, false, false},
      {{"FontMember=Caption", "FontName="}, false, false},
      // Without a member name the Text reader takes no font at all.
      {{"FontName=Arial", "FontSize=14"}, false, false},
  };
  for (const TCase& c : cases) {
    const std::int32_t before = fonts->GetMemberCount();
    std::vector<std::string> lines = {"ComponentNo=1", "Begin Component #1", "Type=Text", "Cors=(1,2,3,4)", "Text=x"};
    lines.insert(lines.end(), c.fontLines.begin(), c.fontLines.end());
    lines.push_back("End Component #1");
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    std::size_t pos = 0;
    LoadComponentsFromList(data, lines, pos, TComponentReadContext{});
    ASSERT_EQ(data.ComponentCount(), 1);
    const std::string shown = c.fontLines.front() + " " + c.fontLines.back();
    EXPECT_EQ(fonts->GetMemberCount() > before, c.added) << shown;
    const std::int32_t font = data.GetFontMember(1);
    EXPECT_EQ(font == known, c.takesKnown) << shown;
    EXPECT_EQ(font != 0, c.added || c.takesKnown) << shown;
  }
}

TEST_F(ElementTextTest, DamagedTextFilesImportTheirGoodPart) {
  TDatabase& a = Open("a");
  const std::int32_t branch = BuildBranch(a);
  const std::string text = ExportText(a, branch, "first.txt");
  TDatabase& b = Open("b");
  Use(b);
  const std::int32_t before = b.GetElementCount();
  struct TCase {
    std::string name;
    std::string bytes;
    int imported;
  };
  const std::string secondBlock = text.substr(text.find("Begin Element #", 10));
  const std::vector<TCase> cases = {
      // Cut short in the second element's components: both elements come, the second
      // with the components read before the cut.
      {"cut.txt", text.substr(0, text.find("Type=Video")), 2},
      // The element record's keys out of order: the element is made from what came first.
      {"order.txt", "Begin Element #4\r\nSource=x\r\nParent=0\r\nParentTitle=\r\nBegin ElementInfo #4\r\nTitle=T\r\n"
                    "Status=Pending\r\nEnd ElementInfo #4\r\nEnd Element #4\r\n", 1},
      // Windows code page bytes where UTF-8 is expected, and a line of 10 MB.
      {"cp1252.txt", "Begin Element #5\r\nSource=x\r\nParent=0\r\nParentTitle=\r\nBegin ElementInfo #5\r\nTitle=Caf\xe9\r\n"
                     "End ElementInfo #5\r\nComponentNo=1\r\nBegin Component #1\r\nType=Text\r\nText=" +
                         std::string(10 << 20, 'w') + "\r\nEnd Component #1\r\nEnd Element #5\r\n", 1},
      {"number.txt", "Begin Element #0\r\nSource=x\r\n" + secondBlock, 1},
      {"empty.txt", "", 0},
  };
  std::int32_t expected = before;
  for (const TCase& c : cases) {
    WriteBytes(home_.File(c.name), c.bytes);
    TTransferCounts counts;
    EXPECT_TRUE(ImportCollectionText(b, home_.File(c.name), timText, 1, counts)) << c.name;
    EXPECT_EQ(counts.imported, c.imported) << c.name;
    expected += c.imported;
    EXPECT_EQ(b.GetElementCount(), expected) << c.name;
  }
  EXPECT_EQ(b.GetTitleText(before + 4), u"Caf\u00e9");
  TComponentData data(b);
  TDisposeOnExit dispose(data);
  ASSERT_TRUE(data.LoadElement(before + 2));
  EXPECT_EQ(data.GetComponentType(data.ComponentCount()), ctSound);
}

TEST_F(ElementTextTest, LearningBackupComesBackIntoTheSameElements) {
  TDatabase& a = Open("a");
  const std::int32_t branch = BuildBranch(a);
  const std::int32_t item = branch + 1;
  const std::string file = home_.File("backup.txt");
  ASSERT_TRUE(ExportBranchAsText(a, 1, file, TTextExportOptions{4, 0, 1, 1}));
  const std::string backup = ReadBytes(file);
  EXPECT_EQ(backup.rfind("Learning process backup for: " + a.CollectionPath(), 0), 0u);
  // Only memorized material: the item, not the topic or the root.
  EXPECT_EQ(backup.find("Begin Element #" + IntToStr(branch) + "\r\n"), std::string::npos);
  EXPECT_NE(backup.find("Begin Element #" + IntToStr(item)), std::string::npos);
  EXPECT_EQ(backup.find("Begin Component"), std::string::npos);

  // The learning process is lost and then restored from the backup.
  TItemInfo saved{};
  a.ReadElementData(item, saved);
  TItemInfo changed = saved;
  changed.Repetitions = 9;
  changed.Interval = 200;
  {
    TStoreOperation operation;
    a.WriteElementData(item, changed);
  }
  boxes_.answers = {idYes};  // the missing user profile: go on without it
  TTransferCounts counts;
  ASSERT_TRUE(ImportCollectionText(a, file, timLearning, 1, counts));
  EXPECT_EQ(counts.imported, 1);
  TItemInfo restored{};
  a.ReadElementData(item, restored);
  EXPECT_EQ(restored.Repetitions, saved.Repetitions);
  EXPECT_EQ(restored.Interval, saved.Interval);
  EXPECT_EQ(restored.LastRepetition, saved.LastRepetition);
  TStringList history;
  ElementHistoryToStrings(a, item, history);
  EXPECT_EQ(history.Count(), 2);

  // An element number past the end and a wrong header change nothing.
  std::string beyond = backup;
  beyond.replace(beyond.find("Begin Element #" + IntToStr(item)), 15 + IntToStr(item).size(), "Begin Element #999");
  WriteBytes(file, beyond);
  boxes_.answers = {idYes};
  counts = {};
  ImportCollectionText(a, file, timLearning, 1, counts);
  EXPECT_EQ(counts.imported, 0);
  EXPECT_GE(counts.errors, 1);
  WriteBytes(file, "Something else\r\n" + backup);
  counts = {};
  EXPECT_FALSE(ImportCollectionText(a, file, timLearning, 1, counts));
  TItemInfo after{};
  a.ReadElementData(item, after);
  EXPECT_EQ(std::memcmp(&after, &restored, sizeof after), 0);
}

// The parents named by a file are checked: one beyond the tree is reported (and the
// element's own place kept), one of another title than the file says is warned about;
// an element the backup restores as memorized leaves today's final drill.
TEST_F(ElementTextTest, ImportReportsStrangeParentsAndTakesRestoredElementsOffTheDrill) {
  TDatabase& a = Open("a");
  const std::int32_t branch = BuildBranch(a);
  const std::int32_t item = branch + 1;
  auto shown = [this](const std::string& part) {
    for (const std::string& text : boxes_.Texts())
      if (text.find(part) != std::string::npos) return true;
    return false;
  };
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };

  const std::string file = home_.File("backup.txt");
  ASSERT_TRUE(ExportBranchAsText(a, 1, file, TTextExportOptions{4, 0, 1, 1}));
  WriteBytes(file, replaced(ReadBytes(file), "Parent=" + IntToStr(branch) + "\r\n", "Parent=999999\r\n"));
  ASSERT_NE(a.DrillQueue(), nullptr);
  a.DrillQueue()->AddElement(item, false);
  ASSERT_GT(a.DrillQueue()->GetPosition(item), 0);
  boxes_.answers = {idYes};  // the missing user profile: go on without it
  TTransferCounts counts;
  ASSERT_TRUE(ImportCollectionText(a, file, timLearning, 1, counts));
  EXPECT_EQ(counts.imported, 1);
  EXPECT_TRUE(shown("Parent node beyond the range: 999999"));
  EXPECT_EQ(a.DrillQueue()->GetPosition(item), 0);
  EXPECT_EQ(a.GetParent(item), branch);

  const std::string text = ExportText(a, branch, "first.txt");
  const std::string topicTitle = "ParentTitle=Scripts \xD0\xA2\xD0\xB5\xD0\xBC\xD0\xB0 \xE4\xB8\xBB\xE9\xA1\x8C";
  TDatabase& b = Open("b");
  Use(b);
  boxes_.shown.clear();
  WriteBytes(home_.File("second.txt"), replaced(text, topicTitle, "ParentTitle=Another topic"));
  counts = {};
  ASSERT_TRUE(ImportCollectionText(b, home_.File("second.txt"), timText, 1, counts));
  EXPECT_EQ(counts.imported, 2);
  EXPECT_TRUE(shown("Warning! Parent title mismatch:\r\n   Scripts")) << boxes_.LastText();
  EXPECT_TRUE(shown("   Another topic\r\n   Parent=")) << boxes_.LastText();
  EXPECT_FALSE(shown("Parent node beyond the range"));
}

// The element numbers of an imported script follow the elements to their new numbers.
TEST(ImportedScripts, ElementAndTopicLinesTakeTheNewNumbers) {
  const auto newNumber = [](std::int32_t source) { return source == 12 ? 40 : source == 7 ? 41 : 0; };
  struct TCase {
    std::string script;
    std::string expected;
  };
  const std::vector<TCase> cases = {
      {"TOPIC 12 further words\r\n", "ELEMENT 40\r\n"},
      {"  element 7\nPLAY 2\n", "ELEMENT 41\nPLAY 2\n"},
      {"Element 99", "ELEMENT 99"},      // not brought by the import: kept
      {"TOPIC next\r\nWAIT 5", "ELEMENT 1\r\nWAIT 5"},  // no number
      {"ELEMENTS 12\r\n", "ELEMENTS 12\r\n"},
      {"", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(RemapScriptText(c.script, newNumber), c.expected) << c.script;
}

TEST(TextSimilarity, EqualTextsAndTextsWithNothingInCommon) {
  EXPECT_DOUBLE_EQ(StringSimilarity("the capital of France", "the capital of France"), 1.0);
  EXPECT_DOUBLE_EQ(StringSimilarity("abc", "xyz"), 0.0);
  const double close = StringSimilarity("the capital of France is Paris", "the capital of France: Paris");
  const double far = StringSimilarity("the capital of France is Paris", "photosynthesis in plants");
  EXPECT_GT(close, 0.5);
  EXPECT_LT(far, 0.08);
  EXPECT_DOUBLE_EQ(NGramShare("abcdef", "abc", 5), 0.0);
  EXPECT_DOUBLE_EQ(NGramShare("ab", "xabx", 5), 0.8);
  EXPECT_DOUBLE_EQ(WordShare("one two", "two three"), 0.5);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The lines of an element text from "ComponentNo=" to the history, with the collection
// folders marked and element numbers of hyperlinks dropped (they change between
// collections).
std::string ComponentPart(std::string text, const std::string& folder) {
  for (std::size_t at; (at = text.find(folder)) != std::string::npos;) text.replace(at, folder.size(), "<C>");
  const std::size_t from = text.find("ComponentNo=");
  const std::size_t to = text.find("Begin RepHist #");
  if (from == std::string::npos || to == std::string::npos) return {};
  std::istringstream in(text.substr(from, to - from));
  std::string kept, line;
  while (std::getline(in, line))
    if (line.find("Hyperlink=") == std::string::npos) kept += line + "\n";
  return kept;
}

TEST_F(ElementTextTest, ACopiedElementPastesIntoAnotherCollectionWithItsDataAndHistory) {
  TDatabase& a = Open("a");
  const std::int32_t item = BuildBranch(a) + 1;
  const std::string copied = ElementClipboardText(a, item);
  const std::string aPath = a.CollectionPath();
  ASSERT_TRUE(IsElementText(copied));
  EXPECT_TRUE(BeginsWithElement(copied));
  TItemInfo original{};
  a.ReadElementData(item, original);
  const std::u16string title = a.GetTitleText(item);

  TDatabase& b = Open("b");
  TTransferredElement element;
  ASSERT_TRUE(ReadElementText(copied, element));
  const std::int32_t n = b.AddElement(0, 1, element.record.Type, 0);
  ASSERT_TRUE(FillElementFromText(b, n, element));
  EXPECT_EQ(b.GetTitleText(n), title);
  TItemInfo pasted{};
  b.ReadElementData(n, pasted);
  EXPECT_EQ(pasted.Type, etItem);
  EXPECT_EQ(pasted.Status, esMemorized);
  EXPECT_EQ(pasted.Repetitions, original.Repetitions);
  EXPECT_EQ(pasted.Interval, original.Interval);
  EXPECT_EQ(pasted.LastRepetition, original.LastRepetition);
  // The history now belongs to the new element.
  TStringList history;
  ElementHistoryToStrings(b, n, history);
  EXPECT_EQ(history.Count(), 2);
  const std::string again = ElementClipboardText(b, n);
  EXPECT_NE(again.find("Begin Element #" + std::to_string(n)), std::string::npos);
  EXPECT_EQ(ComponentPart(again, b.CollectionPath()), ComponentPart(copied, aPath));
  EXPECT_FALSE(ComponentPart(again, b.CollectionPath()).empty());
}

// A pasted element of a category whose branch in this collection lies elsewhere widens
// the category to the branch holding both; a picture member of the same name and size is
// reused, and a file of another time stamp is told of.
TEST_F(ElementTextTest, PastedCategoryAndPictureMeetTheCollectionsOwn) {
  TDatabase& a = Open("a");
  const std::int32_t item = BuildBranch(a) + 1;
  const std::string copied = ElementClipboardText(a, item);

  TDatabase& b = Open("b");
  const std::int32_t shelf = b.AddElement(0, 1, etTopic, 0);
  const std::int32_t home = b.AddElement(0, shelf, etTopic, 0);
  const std::int32_t target = b.AddElement(0, shelf, etTopic, 0);
  auto* categories = dynamic_cast<TCategoryRegistry*>(b.GetRegistry(rkCategory));
  TCategoryRecord record{};
  InitCategoryRecord(record);
  record.Root = home;
  record.Hook = home;
  std::int32_t category = categories->AddCategory(record, "Languages", false);
  // The same picture name and size, made at another moment.
  const TRegistrySwitches switches = RegistrySwitches();
  RegistrySwitches().Quiet = true;
  const std::int32_t map = ImportObject(b, *b.GetRegistry(rkImage), File("older.bmp", "BM000000"), "Map", true);
  RegistrySwitches() = switches;
  std::string mapFile;
  std::int32_t member = map;
  ASSERT_EQ(GetMemberFile(b, *b.GetRegistry(rkImage), member, fmSearch, mapFile, false), mfsFound);
  fs::last_write_time(mapFile, fs::last_write_time(mapFile) - std::chrono::hours(30));
  const std::int32_t pictures = b.GetRegistry(rkImage)->GetMemberCount();
  boxes_.shown.clear();

  TTransferredElement element;
  ASSERT_TRUE(ReadElementText(copied, element));
  const std::int32_t n = b.AddElement(0, target, element.record.Type, 0);
  ASSERT_TRUE(FillElementFromText(b, n, element));

  categories->ReadCategory(category, record);
  EXPECT_EQ(record.Root, shelf);
  EXPECT_EQ(record.Hook, target);
  TComponentData& data = b.ComponentData();
  TDisposeOnExit dispose(data);
  ASSERT_TRUE(data.LoadElement(n));
  EXPECT_EQ(data.Parameters().Category, category);
  EXPECT_EQ(data.GetImageMember(3), map);
  EXPECT_EQ(b.GetRegistry(rkImage)->GetMemberCount(), pictures);
  bool categoryTold = false, stampTold = false;
  for (const std::string& text : boxes_.Texts()) {
    categoryTold |= text.find("Category root for category \"Languages\" changed") != std::string::npos &&
                    text.find("From: ") != std::string::npos && text.find("To: ") != std::string::npos;
    stampTold |= text.find("Warning! Reusing an existing registry member\r\nFile time stamping mismatch") !=
                     std::string::npos &&
                 text.find("\r\n   Member=\"Map\"\r\n   Position=" + std::to_string(map) + "\r\n") != std::string::npos;
  }
  EXPECT_TRUE(categoryTold);
  EXPECT_TRUE(stampTold);
}

TEST_F(ElementTextTest, OnlyTextsWithAllThreeMarksAreElementTexts) {
  struct Case {
    const char* text;
    bool element;
    bool beginsWithElement;
  };
  const Case cases[] = {
      {"Begin Element #3\r\nParentTitle=x\r\nBegin ElementInfo #3\r\nEnd Element #3", true, true},
      {"  \r\nBegin Element #3\r\nParentTitle=\r\nBegin ElementInfo #3\r\nEnd Element #3", true, true},
      {"Begin Element #3\r\nBegin ElementInfo #3\r\nEnd Element #3", false, true},  // no ParentTitle=
      {"ParentTitle=x Begin ElementInfo #3", false, false},
      {"some text", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsElementText(c.text), c.element);
    EXPECT_EQ(BeginsWithElement(c.text), c.beginsWithElement);
  }
}

}  // namespace
}  // namespace qv
