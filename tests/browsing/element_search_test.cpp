// The text search over a small collection with known answers: single phrases with the
// case and whole-word options, accents and UTF-8 texts, phrase lists (union of may
// phrases, sifting by must and must-not phrases), the raw pool scan across chunk
// boundaries, cancelling, the find dialogs' values and the search definitions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "branch_fixture.h"
#include "browsing/element_search.h"
#include "foundation/strings.h"
#include "platform/ini_file.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"
#include "support/search_cases.h"

namespace qv::test {
namespace {

class ElementSearchTest : public BranchCollectionTest {
 public:
  void SetUp() override {
    BranchCollectionTest::SetUp();
    SearchState() = TSearchState{};
  }
  // A topic with the title and one text component holding the text.
  std::int32_t AddWithText(const std::u16string& title, const std::u16string& text) {
    const std::int32_t n = Add(etTopic, esDismissed);
    db.SetTitleText(n, title);
    TComponentData data(db);
    data.LoadElement(n);
    data.SetElementNumber(n);
    const int c = data.ComponentCount() + 1;
    EXPECT_TRUE(data.NewComponent(c, ctText));
    EXPECT_TRUE(data.SetTextMember(c, db.GetRegistry(rkText)->AddText(text), false));
    data.Save(n);
    data.DisposeComponents();
    return n;
  }
  Elements Searched() {
    TQueue found(ResultFileName(db, 0));
    return Entries(found);
  }
  Elements SearchFor(const std::string& phrase, bool matchCase, bool matchWords) {
    TakeSimpleFindValues(Utf8ToWide(phrase), matchCase, matchWords);
    EXPECT_TRUE(RunTextSearch(db));
    return Searched();
  }
};

TEST_F(ElementSearchTest, SinglePhrasesFindTheElementsWhoseTextsHoldThem) {
  const auto fox = AddWithText(u"Alpha", u"The quick brown fox");
  const auto thinking = AddWithText(u"Beta", u"QUICK thinking");
  const auto silver = AddWithText(u"Gamma", u"quicksilver_metal and quick_sort");
  const auto lait = AddWithText(u"Delta", u"caf\u00e9 au lait");
  const auto noir = AddWithText(u"Epsilon", u"CAF\u00c9 NOIR");
  const auto greek = AddWithText(u"Zeta", u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u03ba\u03b5\u03af\u03bc\u03b5\u03bd\u03bf");
  const auto bear = AddWithText(u"Eta", u"brown bear. Quick!");
  const auto lodz = AddWithText(u"Theta", u"\u0141\u00f3d\u017a is a city");
  const auto moscow = AddWithText(u"Iota", u"\u041c\u043e\u0441\u043a\u0432\u0430 \u0441\u0442\u043e\u043b\u0438\u0446\u0430");
  const auto street = AddWithText(u"Kappa", u"GRO\u00dfE STRA\u00dfE \u00dcBER");
  struct Case {
    const char* phrase;
    bool matchCase;
    bool matchWords;
    Elements expected;
  };
  const Case cases[] = {
      {"quick", false, false, {fox, thinking, silver, bear}},
      {"quick", true, false, {fox, silver}},
      {"Quick", false, true, {fox, thinking, bear}},  // "_" joins a word; "!" ends one
      {"brown fox", false, false, {fox}},             // a phrase, blanks included
      {"caf\u00e9", false, false, {lait, noir}},    // accents meet their capitals
      {"caf\u00e9", true, false, {lait}},
      {"cafe", false, false, {}},                     // an accent is not dropped
      {"\u03ba\u03b5\u03af\u03bc\u03b5\u03bd\u03bf", false, false, {greek}},
      {"alpha", false, false, {fox}},                 // titles are texts too
      // Letters beyond Latin-1 meet their capitals: Polish, Greek, Cyrillic, German.
      {"\u0142\u00f3d\u017a", false, false, {lodz}},
      {"\u0142\u00f3d\u017a", true, false, {}},
      {"\u0395\u039b\u039b\u0397\u039d\u0399\u039a\u0386", false, false, {greek}},
      {"\u043c\u043e\u0441\u043a\u0432\u0430 \u0421\u0422\u041e\u041b\u0418\u0426\u0410", false, false, {moscow}},
      {"stra\u00dfe \u00fcber", false, false, {street}},
      {"\u00fcber", false, true, {street}},
      {"missing", false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phrase + std::string(c.matchCase ? " case" : "") + (c.matchWords ? " words" : ""));
    Elements found = SearchFor(c.phrase, c.matchCase, c.matchWords);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.expected);
  }
  SearchFor("missing", false, false);
  EXPECT_EQ(NoResultsMessage(), "\"missing\" not found");
}

// The find dialog's search with its default options (no match case, no whole words) on
// the table of searches that ignore case: each text is an element's text, each search
// finds exactly the element whose text holds it.
TEST_F(ElementSearchTest, TheDefaultSearchFoldsLettersWithTheFullUnicodeMapping) {
  std::vector<std::int32_t> elements;
  for (const TCaseSearch& c : kCaseSearches) elements.push_back(AddWithText(u"Case", Utf8ToWide(c.text)));
  for (std::size_t i = 0; i < std::size(kCaseSearches); ++i) {
    const TCaseSearch& c = kCaseSearches[i];
    SCOPED_TRACE(std::string(c.search) + " in " + c.text);
    const Elements found = SearchFor(c.search, false, false);
    EXPECT_EQ(std::find(found.begin(), found.end(), elements[i]) != found.end(), c.found);
  }
}

TEST_F(ElementSearchTest, PhraseListsUniteMayPhrasesAndSiftByMustAndMustNot) {
  const auto fox = AddWithText(u"Alpha", u"The quick brown fox");
  const auto bear = AddWithText(u"Beta", u"brown bear");
  const auto both = AddWithText(u"Gamma", u"a fox met a bear");
  AddWithText(u"Delta", u"nothing here");
  auto listSearch = [&](std::vector<std::u16string> must, std::vector<std::u16string> may,
                        std::vector<std::u16string> mustNot) {
    TFindDialogValues v;
    v.mustLines = std::move(must);
    v.mayLines = std::move(may);
    v.mustNotLines = std::move(mustNot);
    TakeFindDialogLists(v);
    FinishFindDialogValues(false, false);
    EXPECT_TRUE(RunTextSearch(db));
    return Searched();
  };
  // The union in the order of the phrases, without repeats.
  EXPECT_EQ(listSearch({}, {u"bear", u"fox"}, {}), (Elements{bear, both, fox}));
  // Every must phrase and no must-not phrase.
  EXPECT_EQ(listSearch({u"fox", u"bear"}, {}, {}), (Elements{both}));
  EXPECT_EQ(listSearch({u"brown"}, {}, {u"FOX"}), (Elements{bear}));
  // A must-not phrase is struck from the may list and sifts out the texts that hold it.
  EXPECT_EQ(listSearch({}, {u"fox", u"bear"}, {u"bear"}), (Elements{fox}));
  // A last may phrase without hits does not hide what the others found.
  EXPECT_EQ(listSearch({}, {u"bear", u"missing"}, {}), (Elements{bear, both}));
  EXPECT_EQ(NoResultsMessage(), "");
  EXPECT_EQ(listSearch({}, {u"missing", u"absent"}, {}), Elements{});
  EXPECT_EQ(NoResultsMessage(), "No elements containing text \"ABSENT\" found");
}

TEST_F(ElementSearchTest, FindTextsPutsTheMembersFoundInTheTextRegistrysNextSubset) {
  AddWithText(u"Alpha", u"The quick brown fox");
  AddWithText(u"Beta", u"slow brown bear");
  AddWithText(u"Gamma", u"nothing here");
  TRegistry& texts = *db.GetRegistry(rkText);
  texts.SetSubset(0);
  {
    std::ofstream(ResultFileName(db, 0), std::ios::binary) << "keep";  // searched.sub stays
  }
  SearchState().searchKind = skTexts;
  TakeSimpleFindValues(u"BROWN", false, false);
  ASSERT_TRUE(RunTextSearch(db));
  EXPECT_EQ(SearchState().foundCount, 2);
  ASSERT_EQ(FoundTextsSubset(), 1);
  texts.SetSubset(1);
  ASSERT_EQ(texts.SubsetSize(1), 2);
  // In the order of the searched subset, the main one: by name.
  std::int32_t first = texts.GetSubsetMember(1), second = texts.GetSubsetMember(2);
  EXPECT_EQ(texts.GetMemberText(first), u"slow brown bear");
  EXPECT_EQ(texts.GetMemberText(second), u"The quick brown fox");
  std::ifstream kept(ResultFileName(db, 0), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
  // Nothing found: the window stays on the searched subset.
  texts.SetSubset(0);
  TakeSimpleFindValues(u"zebra", false, false);
  ASSERT_TRUE(RunTextSearch(db));
  EXPECT_EQ(FoundTextsSubset(), 0);
}

TEST_F(ElementSearchTest, FindUnicodeSearchesTheUnicodeTextOrTheCodePageBytesCaseSensitively) {
  const auto lait = AddWithText(u"Delta", u"caf\u00e9 au lait");
  const auto noir = AddWithText(u"Epsilon", u"CAF\u00c9 NOIR");
  const auto greek = AddWithText(u"Zeta", u"\u03ba\u03b5\u03af\u03bc\u03b5\u03bd\u03bf");
  struct Case {
    std::u16string unicode;
    std::u16string codePage;
    bool searches;
    Elements expected;
  };
  const Case cases[] = {
      {u"caf\u00e9", u"", true, {lait}},                       // case sensitive
      {u"CAF\u00c9", u"", true, {noir}},
      {u"\u03ba\u03b5\u03af", u"", true, {greek}},
      {u"", u"caf\u00c3\u00a9", true, {lait}},                 // the UTF-8 bytes of "é" as code page text
      {u"\u03ba\u03b5\u03af", u"NOIR", true, {greek}},         // the Unicode box wins
      {u"", u"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.unicode) + " / " + WideToUtf8(c.codePage));
    SearchState().searchKind = skTexts;
    SearchState().caseSensitive = false;
    SearchState().matchWords = true;
    ASSERT_EQ(TakeUnicodeFindValues(c.unicode, c.codePage), c.searches);
    EXPECT_TRUE(SearchState().caseSensitive);
    EXPECT_FALSE(SearchState().matchWords);
    EXPECT_FALSE(SearchState().listMode);
    EXPECT_EQ(SearchState().searchKind, skElements);
    if (!c.searches) continue;
    ASSERT_TRUE(RunTextSearch(db));
    Elements found = Searched();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.expected);
  }
}

TEST_F(ElementSearchTest, ThePoolScanFindsEachMemberOnceAcrossChunkBoundaries) {
  // A hand-made pool: texts, each followed by a zero byte, the member number and a 1.
  auto entry = [](const std::string& text, std::int32_t member) {
    std::string bytes = text + '\0';
    bytes.append(reinterpret_cast<const char*>(&member), 4);
    return bytes + '\1';
  };
  std::string pool;
  for (int m = 1; m <= 200; ++m) pool += entry(m % 7 == 0 ? "xx needle yy needle" : "hay stack " + std::to_string(m), m);
  // A member number whose bytes spell the phrase is no hit.
  pool += entry("plain", 0x6C6465);  // "edl" in its bytes
  pool += entry("NeEdLe at the end", 201);
  const std::string path = home.File("pool.reg");
  std::ofstream(path, std::ios::binary) << pool;
  std::vector<std::size_t> chunks{2000000};
  for (std::size_t chunk = 44; chunk <= 200; ++chunk) chunks.push_back(chunk);
  for (const std::size_t chunk : chunks) {
    SCOPED_TRACE(chunk);
    std::vector<std::int32_t> members;
    std::string phrase = "needle";
    FoldSearchBytes(phrase);
    ASSERT_TRUE(ScanPool(path, phrase, false, nullptr, [&](std::int32_t m) { members.push_back(m); }, chunk));
    std::vector<std::int32_t> expected;
    for (int m = 7; m <= 200; m += 7) expected.push_back(m);
    expected.push_back(201);
    EXPECT_EQ(members, expected);
    members.clear();
    ASSERT_TRUE(ScanPool(path, "edl", true, nullptr, [&](std::int32_t m) { members.push_back(m); }, chunk));
    EXPECT_EQ(members.size(), 28u);  // only the texts with "needle"
  }
}

TEST_F(ElementSearchTest, AnElementSearchPutsTheTextsFoundInTheTextRegistrysNextSubsetWithTheirOrdinals) {
  const auto fox = AddWithText(u"Alpha", u"The quick brown fox");
  const auto bear = AddWithText(u"Beta", u"slow brown bear");
  AddWithText(u"Gamma", u"nothing here");
  TRegistry& texts = *db.GetRegistry(rkText);
  texts.SetSubset(0);
  const std::int32_t foxText = texts.MembersNamed(u"The quick brown fox").at(0);
  const std::int32_t bearText = texts.MembersNamed(u"slow brown bear").at(0);
  // Ordinals read the main subset backwards: its size less the text's index, plus 1.
  const std::int32_t size = texts.SubsetSize(0);
  const Elements ordinals{size - texts.GetSubsetIndex(foxText) + 1, size - texts.GetSubsetIndex(bearText) + 1};
  EXPECT_EQ(SearchFor("BROWN", false, false), (Elements{fox, bear}));
  // The texts found, in pool order, are the next subset; the main subset is current again.
  TQueue members(RegistryFolder(texts) + ".su1");
  EXPECT_EQ(Entries(members), (Elements{foxText, bearText}));
  TQueue ordinalFile(RegistryFolder(texts) + ".ord");
  EXPECT_EQ(Entries(ordinalFile), ordinals);
  EXPECT_EQ(texts.CurrentSubsetNo(), 0);
  texts.SetSubset(1);
  EXPECT_EQ(texts.SubsetSize(1), 2);
  texts.SetSubset(0);
}

TEST_F(ElementSearchTest, ACancelledSiftOrScanKeepsWhatItFoundSoFar) {
  // More than 50 elements to sift: the sift asks every 25 elements whether to go on.
  Elements birds;
  for (int i = 0; i < 60; ++i)
    birds.push_back(AddWithText(u"Bird", (i % 2 == 0 ? u"kestrel and falcon " : u"kestrel alone ") +
                                             Utf8ToWide(std::to_string(i))));
  TFindDialogValues lists;
  lists.mustLines = {u"kestrel", u"falcon"};
  TakeFindDialogLists(lists);
  FinishFindDialogValues(false, false);
  cancelAtPoll = 2;  // at the 26th element
  EXPECT_TRUE(RunTextSearch(db));
  Elements sifted;
  for (int i = 0; i < 25; i += 2) sifted.push_back(birds[static_cast<std::size_t>(i)]);
  EXPECT_EQ(Searched(), sifted);
  // A pool above 200,000 bytes is scanned under a progress box, which may be cancelled
  // between any two texts found.
  TRegistry* texts = db.GetRegistry(rkText);
  bool wasClosed = false;
  texts->OpenFiles(wasClosed);
  for (int i = 0; i < 2100; ++i)
    texts->AddText(u"filler text number " + Utf8ToWide(std::to_string(i)) + std::u16string(80, u'.'));
  texts->CloseFiles(wasClosed);
  captions.clear();
  cancelAtPoll = 3;
  TakeSimpleFindValues(u"kestrel", false, false);
  EXPECT_TRUE(RunTextSearch(db));
  EXPECT_EQ(captions, std::vector<std::string>{"Searching for \"kestrel\""});
  EXPECT_EQ(SearchState().foundCount, 2);
  EXPECT_EQ(Searched(), (Elements{birds[0], birds[1]}));
  EXPECT_EQ(NoResultsMessage(), "");
}

TEST_F(ElementSearchTest, APoolThatCannotBeReadIsReportedAsASearchIterationError) {
  AddWithText(u"Alpha", u"a kestrel hovers");
  TRegistry* texts = db.GetRegistry(rkText);
  bool wasClosed = false;
  texts->OpenFiles(wasClosed);
  const std::string pool = RegistryFolder(*texts) + ".reg";
  std::filesystem::rename(pool, pool + ".kept");
  std::filesystem::create_directory(pool);  // read as a file, it fails
  TakeSimpleFindValues(u"kestrel", false, false);
  RunTextSearch(db);
  std::filesystem::remove(pool);
  std::filesystem::rename(pool + ".kept", pool);
  texts->CloseFiles(wasClosed);
  const std::vector<std::string> errors = boxes.Texts("MsgDialogError");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Search iteration error: \"kestrel\"\r\n", 0), 0u) << errors[0];
  EXPECT_EQ(NoResultsMessage(), "\"kestrel\" not found");
}

TEST_F(ElementSearchTest, TheFindDialogsValuesFillTheListsAndTheWebQuery) {
  TFindDialogValues v;
  v.findText = u"alpha";
  v.mustLines = {u"beta", u"", u"alpha"};
  v.mayLines = {u"gamma"};
  v.mustNotLines = {u"delta"};
  EXPECT_EQ(TakeFindDialogLists(v), "\"May find\" entries are meaningless if \"Must find\" is non-empty");
  EXPECT_EQ(SearchState().must.Phrases(), (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_TRUE(SearchState().may.Empty());
  v.mustLines.clear();
  v.mayLines = {u"gamma", u"delta"};
  v.mustNotLines = {u"delta"};
  EXPECT_EQ(TakeFindDialogLists(v), "");
  EXPECT_EQ(SearchState().may.Phrases(), (std::vector<std::string>{"alpha", "gamma"}));
  SearchState().must.Add("m1");
  SearchState().must.Add("m2");
  EXPECT_EQ(WebSearchQuery(), "m1 m2 OR alpha OR gamma -delta");
  // Closing the dialog folds the lists and puts the scan phrase first among the may ones.
  FinishFindDialogValues(false, true);
  EXPECT_TRUE(SearchState().listMode);
  EXPECT_EQ(SearchState().may.Phrases(), (std::vector<std::string>{"ALPHA", "GAMMA"}));
}

TEST_F(ElementSearchTest, SearchDefinitionsAreSavedReplacedLoadedAndDeleted) {
  const std::string ini = SearchDefinitionsFile(db);
  SearchState().searchText = "first";
  SearchState().must.Add("a");
  SearchState().must.Add("b");
  SearchState().matchWords = true;
  ASSERT_TRUE(SaveSearchDefinition(ini, "Mine"));
  SearchState().searchText = "second";
  ASSERT_TRUE(SaveSearchDefinition(ini, "Mine"));  // replaces, one entry in the list
  ASSERT_TRUE(SaveSearchDefinition(ini, "Another"));
  EXPECT_EQ(ReadSearchDefinitionList(ini), (std::vector<std::string>{"Another", "Mine"}));
  SearchState() = TSearchState{};
  LoadSearchDefinition(ini, "Mine");
  EXPECT_EQ(SearchState().searchText, "second");
  EXPECT_EQ(SearchState().must.Phrases(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(SearchState().may.Empty());
  EXPECT_TRUE(SearchState().matchWords);
  EXPECT_FALSE(SearchState().caseSensitive);
  EXPECT_TRUE(DeleteSearchDefinition(ini, "Mine"));
  EXPECT_FALSE(DeleteSearchDefinition(ini, "Mine"));
  EXPECT_EQ(ReadSearchDefinitionList(ini), (std::vector<std::string>{"Another"}));
  EXPECT_FALSE(TIniFile(ini).SectionExists("Mine"));
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

TEST_F(ElementSearchTest, TheBranchSearchKeepsTheFoundElementsOfTheBranchInFoundOrder) {
  const auto branch = AddWithText(u"Branch", u"no word here");
  const auto outside = AddWithText(u"Outside", u"a kestrel hovers");
  const auto inside = AddWithText(u"Inside", u"kestrel and falcon");
  const auto deeper = AddWithText(u"Deeper", u"the KESTREL again");
  ASSERT_TRUE(db.MoveElement(inside, branch, 0));
  ASSERT_TRUE(db.MoveElement(deeper, inside, 0));
  TakeSimpleFindValues(u"kestrel", false, false);
  ASSERT_TRUE(SearchInBranch(db, branch));
  EXPECT_EQ(Searched(), (Elements{inside, deeper}));
  // The whole tree finds the element outside too.
  ASSERT_TRUE(SearchInBranch(db, 1));
  EXPECT_EQ(Searched(), (Elements{outside, inside, deeper}));
  // Nothing of the branch holds the text: no result file is left.
  TakeSimpleFindValues(u"hovers", false, false);
  ASSERT_TRUE(SearchInBranch(db, branch));
  EXPECT_FALSE(std::filesystem::exists(ResultFileName(db, 0)));
}

}  // namespace
}  // namespace qv::test
