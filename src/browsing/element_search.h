// The text search of a collection: the search state that the find dialogs fill, the raw
// scan of the text registry's name-and-text pool for a phrase, the turning of the found
// members into the elements that use them, searches with must, may and must-not phrase
// lists (the may phrases united, the rest sifted by reading the elements' texts), and the
// named search definitions kept in the collection's search.ini.
//
// Texts here are bytes as stored: the pool holds UTF-8, and so do the phrases of the find
// dialog. Without match case both sides are folded alike (FoldSearchBytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

class TDatabase;
class TProgressBox;

// The search kinds: what a search is about and how its result shows.
enum TSearchKind : std::uint8_t {
  skRegistryAll = 0,
  skRegistryFirst = 1,
  skTexts = 2,
  skElements = 3,
  skContents = 4,
  skBrowserFind = 5,
  skBrowserFindAll = 6,
  skBranch = 7,
  skComponentText = 8,
  skComponentHtml = 9,
  skTasklist = 10,
};

// A list of phrases that ignores duplicates, in the order of adding.
class TPhraseList {
 public:
  void Add(const std::string& phrase);
  void Insert(const std::string& phrase);  // at the front; an existing one moves there
  void Remove(const std::string& phrase);
  bool Contains(const std::string& phrase) const;
  void Clear() { phrases_.clear(); }
  bool Empty() const { return phrases_.empty(); }
  int Count() const { return static_cast<int>(phrases_.size()); }
  const std::string& operator[](int i) const { return phrases_[static_cast<std::size_t>(i)]; }
  const std::vector<std::string>& Phrases() const { return phrases_; }
  // Every phrase folded (FoldSearchBytes).
  void Fold();

 private:
  std::vector<std::string> phrases_;
};

struct TSearchState {
  std::string searchText;      // at most 120 bytes
  std::u16string wideSearchText;
  std::string scanPhrase;      // folded unless case-sensitive
  TPhraseList must;
  TPhraseList may;
  TPhraseList mustNot;
  bool caseSensitive = false;
  bool matchWords = false;
  bool listMode = false;
  std::uint8_t searchKind = skElements;
  std::uint8_t registryKind = 1;
  int subsetIndex = 0;
  int foundCount = 0;  // members found by the last pool scan (by all the scans of a union)
  bool searchDown = true;  // the simple find dialog's direction
  std::int32_t branch = 1;  // the branch of the contents window's branch search
};

// The program-wide search state.
TSearchState& SearchState();
constexpr std::size_t kMaxSearchText = 120;

// Folds bytes for a search that ignores case: every UTF-8 letter becomes its capital
// (Latin, Greek, Cyrillic ...: FoldUtf8Case), so that "łódź" meets "Łódź"; the length
// never changes, so that positions in the folded pool are positions in the pool.
void FoldSearchBytes(std::string& bytes);
void FoldSearchBytes(char* bytes, std::size_t size);
// The delimiters of a whole word: every ASCII character but letters, digits, "_" and 127.
bool IsSearchDelimiter(unsigned char c);
// Whether the phrase stands in the text as a whole word.
bool ContainsSearchWord(const std::string& phrase, const std::string& text);

// The raw scan of a pool file (<base>.reg) for the phrase (already folded unless
// case-sensitive): every member whose text holds it, once each, in pool order, is passed
// to `found`. Chunks of `chunkSize` bytes overlap by the phrase length + 5, so no hit is
// lost at a chunk boundary. With a progress box it polls for cancel; false when
// cancelled. Throws when the file cannot be read.
bool ScanPool(const std::string& poolFile, const std::string& phrase, bool caseSensitive, TProgressBox* progress,
              const std::function<void(std::int32_t member)>& found, std::size_t chunkSize = 2000000);

// searched.sub (i = 0) or tmp/mayfind<i>.sub in the collection's subsets folder.
std::string ResultFileName(TDatabase& db, int i);

// One scan of the phrase (it becomes the scan phrase) over the members of the registry's
// current subset k (the others are never reported): the members whose text holds it (as
// a whole word with match words) go, in pool order, to the registry's subset file
// <base>.su<k+1> (at most .su5), each with its ordinal in <base>.ord (the size of subset k
// less the member's index in it, plus 1). Find texts then sorts the file into subset k's
// order, makes it the current subset and deletes the ordinal file; an element search makes
// it the current subset, writes the elements that use its members to the result file
// (none found: no file), and makes subset 0 current again. Sets the found count. A
// cancelled or failed scan keeps what it found so far; false then. A failed read is
// reported as "Search iteration error: \"<phrase>\"", another failure as "Error searching
// registry for \"<phrase>\"".
bool SearchRegistry(TDatabase& db, const std::string& phrase, const std::string& resultFile);
// The search of the state into searched.sub: the phrase lists in list mode, else the
// search text. A cancelled or failed scan or sift leaves what was found so far, and the
// found count tells whether anything was; false only when the collection has no subsets
// folder. Find texts (search kind 2) writes the members found, in the subset's order, as the text
// registry's subset FoundTextsSubset() instead, and leaves searched.sub alone.
bool RunTextSearch(TDatabase& db);
// The text registry's subset that shows the result of Find texts: the one after the
// searched subset (at most the last, 5) when members were found, else the searched one.
int FoundTextsSubset();
// The scans of a list search into the target: the first must phrase, or the union of the
// may phrases in their order (the further ones through tmp/mayfind<i>.sub). The found
// count is then the members found by all the scans. A cancelled scan ends the scans (false).
bool SearchPhrases(TDatabase& db, const std::string& target);
// Keeps the elements of the target file whose texts pass; a cancel keeps the elements kept
// so far (false then).
bool SiftResults(TDatabase& db, const std::string& target);
// An element's texts (every text-like component's text and the title) hold every must
// phrase and no must-not phrase.
bool ElementTextPasses(TDatabase& db, std::int32_t n);
// The branch search: the search of the state, and then searched.sub keeps only the found
// elements that lie in the branch (the branch's top and its descendants), in found order.
bool SearchInBranch(TDatabase& db, std::int32_t branch);
// The information shown when the last scan found nothing; empty when it found members.
std::string NoResultsMessage();

// ---- The find dialogs' values ----

// What the element find dialog holds.
struct TFindDialogValues {
  std::u16string findText;
  std::vector<std::u16string> mustLines, mayLines, mustNotLines;
  bool matchCase = false;
  bool matchWords = false;
};
// The system find dialog's values into the state (single phrase, list mode off).
void TakeSimpleFindValues(const std::u16string& findText, bool matchCase, bool matchWords);
// The Find Unicode dialog's values into the state: the text typed or pasted as Unicode
// (UTF-8, cut to 120 bytes) or, when that is empty, the other box's text read as bytes of
// the program's code page (UTF-8 bytes shown as single characters, for example); the
// lists emptied, match words off, case-sensitive, list mode off, an element search.
// False when there is nothing to search for.
bool TakeUnicodeFindValues(const std::u16string& unicodeText, const std::u16string& codePageText);
// The element find dialog's values into the state's text and lists; the information to
// show when may phrases were set aside because must phrases rule (else empty).
std::string TakeFindDialogLists(const TFindDialogValues& values);
// Then the options, list mode and the scan phrase (front of the may list), as closing the
// dialog does.
void FinishFindDialogValues(bool matchCase, bool matchWords);
// The web search query of the lists: must phrases, may phrases joined by " OR ", then
// " -" and each must-not phrase; trimmed.
std::string WebSearchQuery();

// ---- Search definitions (search.ini) ----

std::string SearchDefinitionsFile(TDatabase& db);
inline constexpr const char* kLastUsedSearch = "Last used";
// The names of the saved definitions, sorted, without repeats.
std::vector<std::string> ReadSearchDefinitionList(const std::string& iniPath);
// Loads the definition over the state: its text, its lists (added to what the lists
// hold) and its options.
void LoadSearchDefinition(const std::string& iniPath, const std::string& name);
// Saves the state as the definition (the list of names rewritten with it).
bool SaveSearchDefinition(const std::string& iniPath, const std::string& name);
// Removes the definition and its name (the caller has asked).
bool DeleteSearchDefinition(const std::string& iniPath, const std::string& name);

}  // namespace qv
