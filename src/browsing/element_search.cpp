/*
 * Finds the texts or elements of a collection that hold given phrases by scanning the raw bytes of
 * a registry's pool file. The dialog functions fill one shared TSearchState, and RunTextSearch
 * works from it. SearchRegistry runs a scan and stores the hits as a registry subset or, through
 * their users, as a file of elements. For phrase lists, SearchPhrases unites the scans and
 * SiftResults then tests each found element's texts. TakeFindDialogLists must run before
 * FinishFindDialogValues, which folds the lists it made. Search definitions save and restore the
 * state's text, lists and options.
 */
#include "browsing/element_search.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "browsing/branch_operations.h"
#include "collection/collection_days.h"
#include "collection/database.h"
#include "collection/titles.h"
#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/progress_box.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/unicode_case.h"
#include "foundation/subset_files.h"
#include "foundation/file_ops.h"
#include "foundation/system_info.h"
#include "platform/ini_file.h"
#include "registries/component_data.h"
#include "registries/registry.h"
#include "registries/registry_kinds.h"
#include "foundation/store_journal.h"

namespace qv {

// ---- Phrase lists --------------------------------------------------------------------------

void TPhraseList::Add(const std::string& phrase) {
  // Duplicates are judged by exact bytes, so "Cat" and "cat" are two phrases until Fold makes them
  // equal.
  if (!Contains(phrase)) phrases_.push_back(phrase);
}

void TPhraseList::Insert(const std::string& phrase) {
  Remove(phrase);
  phrases_.insert(phrases_.begin(), phrase);
}

void TPhraseList::Remove(const std::string& phrase) {
  phrases_.erase(std::remove(phrases_.begin(), phrases_.end(), phrase), phrases_.end());
}

bool TPhraseList::Contains(const std::string& phrase) const {
  return std::find(phrases_.begin(), phrases_.end(), phrase) != phrases_.end();
}

void TPhraseList::Fold() {
  std::vector<std::string> folded;
  for (std::string p : phrases_) {
    FoldSearchBytes(p);
    // Folding can make different phrases equal: "Cat" and "CAT" become one entry, which keeps the
    // place of the first.
    if (std::find(folded.begin(), folded.end(), p) == folded.end()) folded.push_back(std::move(p));
  }
  phrases_ = std::move(folded);
}

TSearchState& SearchState() {
  // One object serves all callers, so the found count and subset index of a scan stay readable
  // until the next scan overwrites them.
  static TSearchState state;
  return state;
}

// ---- Folding and words -------------------------------------------------------------------------

void FoldSearchBytes(std::string& bytes) { FoldSearchBytes(bytes.data(), bytes.size()); }

void FoldSearchBytes(char* bytes, std::size_t size) { FoldUtf8Case(bytes, size); }

bool IsSearchDelimiter(unsigned char c) {
  // The gaps in the ranges are the digits (48 to 57), the letters, "_" (95) and 127. Bytes from
  // 128 up are not delimiters either, so the "d" in "łódź", which stands between bytes of
  // non-ASCII letters, is no word of its own.
  return c <= 47 || (c >= 58 && c <= 64) || (c >= 91 && c <= 94) || c == 96 || (c >= 123 && c <= 126);
}

bool ContainsSearchWord(const std::string& phrase, const std::string& text) {
  // Built once, on the first call. The loop can stop at 127 because no higher byte is a delimiter.
  static const TCharSet delimiters = [] {
    TCharSet set;
    for (int c = 0; c < 128; ++c)
      if (IsSearchDelimiter(static_cast<unsigned char>(c))) set.Add(static_cast<char>(c));
    return set;
  }();
  return ContainsWord(phrase, text, delimiters);
}

// ---- The pool scan -------------------------------------------------------------------------------

bool ScanPool(const std::string& poolFile, const std::string& phrase, bool caseSensitive, TProgressBox* progress,
              const std::function<void(std::int32_t)>& found, std::size_t chunkSize) {
  // An empty phrase reports nothing and counts as a completed scan; the file is not even opened.
  if (phrase.empty()) return true;
  std::ifstream file(poolFile, std::ios::binary);
  if (!file) throw std::runtime_error("Cannot open " + poolFile);
  // In the pool a member's text ends with a zero byte, then come the 4 bytes of its number and a
  // byte 1. The scan looks for the phrase first and then for that ending, which tells whose text
  // it is in.
  const std::size_t len = phrase.size();
  // A chunk must be clearly longer than the stretch that is read twice (phrase length + 5, and 5
  // more bytes before it), or the offset would not move on. A phrase of 3 bytes gives at least 38.
  chunkSize = std::max(chunkSize, 2 * (len + 16));
  std::string buffer(chunkSize, '\0');
  std::string folded;
  // Each chunk after the first starts 5 bytes before the first start not tried, so that
  // a start lying in a member number (up to 5 bytes after a zero byte) is recognised.
  std::uint64_t offset = 0;
  std::size_t from = 0;
  for (;;) {
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(buffer.data(), static_cast<std::streamsize>(chunkSize));
    if (file.bad()) throw std::runtime_error("Cannot read " + poolFile);
    const std::size_t n = static_cast<std::size_t>(file.gcount());
    // The shortest possible hit takes the phrase, the zero byte, 4 number bytes and the marker, so
    // len + 6 bytes from the first start to try. With fewer left the scan is complete; this also
    // ends it when the last full chunk stopped exactly at the end of the file.
    if (n < from + len + 6) return true;
    // The phrase is matched in the folded bytes; the member numbers and markers are read
    // from the bytes as stored.
    std::string_view chunk(buffer.data(), n);
    std::string_view text = chunk;
    if (!caseSensitive) {
      folded.assign(buffer.data(), n);
      FoldSearchBytes(folded.data(), n);
      text = folded;
    }
    if (progress) progress->ShowDone(static_cast<std::int64_t>(offset));
    std::size_t pos = from;
    std::size_t next = 0;  // where the next chunk's matching starts; 0 while not decided
    while (pos + len + 6 <= n) {
      // The user may cancel between any two hits.
      if (progress && progress->Break()) return false;
      // The last 5 bytes are kept out of the match, so a hit ends at n - 5 at the latest. Later
      // starts are left to the next chunk, which has the bytes after them.
      const void* hit = memmem(text.data() + pos, n - 5 - pos, phrase.data(), len);
      if (!hit) break;
      const std::size_t s = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
      // A start among the 5 bytes after a text's closing zero byte (the one followed by a
      // marker 1 five bytes on) lies in a member number or its marker.
      bool inNumber = false;
      // Example: with a zero byte at 10, the number at 11 to 14 and the marker at 15, a start at
      // 13 is caught with back = 3, since bytes 10 and 15 fit.
      for (std::size_t back = 1; back <= 5 && back <= s; ++back)
        if (chunk[s - back] == '\0' && chunk[s - back + 5] == '\1') inNumber = true;
      if (inNumber) {
        pos = s + 1;
        continue;
      }
      // The search for the closing zero byte begins after the phrase and uses the stored bytes. If
      // there is none in the chunk, z becomes n, which the next test treats as a text running past
      // the chunk.
      const void* zero = std::memchr(chunk.data() + s + len, 0, n - (s + len));
      const std::size_t z = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - chunk.data()) : n;
      if (z + 5 >= n) {
        // The text runs past the chunk: read again from this start.
        next = s;
        break;
      }
      if (chunk[z + 5] == '\1') {
        std::int32_t member = 0;
        // Copied rather than read through a pointer, because the number can stand at any byte
        // position and need not be aligned.
        std::memcpy(&member, chunk.data() + z + 1, sizeof member);
        found(member);
        // Matching goes on after the marker, which skips the other hits in the same text and so
        // reports a member once. With the zero byte at 30, the number fills 31 to 34, the marker
        // is at 35 and the next start is 36.
        pos = z + 6;
      } else {
        // Without the marker this zero byte does not close a member's text, so the hit is passed
        // over and the next start is tried.
        pos = s + 1;
      }
    }
    if (n < chunkSize) {
      // The last chunk: nothing further to read unless a text ran past it (impossible).
      return true;
    }
    // Without a text running past the chunk, the next chunk goes on where this one's
    // matching stopped (never inside a member already reported), re-reading the last
    // phrase length + 5 bytes.
    if (next == 0) next = std::max(n - (len + 5), pos);
    // If the text that runs past the chunk begins its hit at the very first start tried, reading
    // again from there would load the same chunk for ever. Moving to the chunk's end less the
    // overlap makes the offset grow.
    if (next <= from) next = n - (len + 5);  // a text longer than a chunk
    const std::size_t back = std::min<std::size_t>(5, next);
    // Example: for a full chunk of 2000000 bytes and a phrase of 3, next is 1999992. The offset
    // grows by 1999987 and matching resumes at position 5 of the new chunk, which is the same byte
    // of the file.
    offset += next - back;
    from = back;
  }
}

// ---- Result files ----------------------------------------------------------------------------

std::string ResultFileName(TDatabase& db, int i) {
  // Gives an empty name when the subsets folder cannot be had, which RunTextSearch takes as the
  // sign to give up.
  std::string folder;
  if (!GetSubsetsFolder(db, folder)) return {};
  if (i == 0) return folder + "/searched.sub";
  return folder + "/tmp/mayfind" + std::to_string(i) + ".sub";
}

namespace {

// Writes the list to the file; an empty list deletes it.
void WriteElements(const std::vector<std::int32_t>& elements, const std::string& file) {
  TQueue queue;
  for (std::int32_t n : elements) queue.AddElement(n, true);
  queue.SaveToFile(file);
}

std::vector<std::int32_t> ReadElements(const std::string& file) {
  TQueue queue(file);
  std::vector<std::int32_t> elements;
  for (int i = 1; i <= queue.Count(); ++i) elements.push_back(queue.GetElement(i));
  return elements;
}

// The value of RegistryFolder serves as a base path: the extension is joined to it directly,
// without a separator, here and for the ".ord" file.
std::string PoolFile(TRegistry& registry) { return RegistryFolder(registry) + ".reg"; }

// 32-bit values as the bytes of a subset file.
std::string RawNumbers(const std::vector<std::int32_t>& numbers) {
  std::string bytes(numbers.size() * 4, '\0');
  // The guard is needed because data() of an empty vector may be null, which memcpy must not be
  // given even for a size of 0.
  if (!numbers.empty()) std::memcpy(bytes.data(), numbers.data(), bytes.size());
  return bytes;
}

void WriteRaw(const std::string& file, const std::vector<std::int32_t>& numbers) {
  std::string failure;
  if (!ReplaceWholeFile(file, RawNumbers(numbers), failure))
    throw std::runtime_error("Cannot write " + file + "\r\n" + failure);
}

// The elements that use the members of the registry's current subset, each once, in the
// order of first use, written to the file (an empty result deletes it).
void CollectSearchUsers(TDatabase& db, TRegistry& registry, const std::string& file, const std::string& caption) {
  // Works on whichever subset is current, so the caller must first make the found members the
  // current subset.
  const int current = registry.CurrentSubsetNo();
  const std::int32_t size = registry.SubsetSize(current);
  std::unique_ptr<TProgressBox> box;
  if (size > 300) {
    box = std::make_unique<TProgressBox>();
    box->Start("Collecting elements using members (" + caption + ")", size);
  }
  // One place more than there are elements, so that an element number from 1 up is its own index.
  // Users outside that range are skipped below.
  std::vector<bool> seen(static_cast<std::size_t>(db.GetElementCount()) + 1, false);
  std::vector<std::int32_t> elements;
  TQueue users;
  for (std::int32_t i = 1; i <= size; ++i) {
    if (box && i % 100 == 0) {
      box->ShowDone(i);
      // A cancel only ends the collecting; the elements gathered up to here are still written.
      if (box->Break()) break;
    }
    const std::int32_t m = registry.GetSubsetMember(i);
    if (m <= 0) continue;
    registry.GetNoOfUser(m, users, false);
    for (int u = 1; u <= users.Count(); ++u) {
      const std::int32_t user = users.GetElement(u);
      if (user < 1 || static_cast<std::size_t>(user) >= seen.size() || seen[static_cast<std::size_t>(user)]) continue;
      seen[static_cast<std::size_t>(user)] = true;
      elements.push_back(user);
    }
  }
  WriteElements(elements, file);
}

}  // namespace

bool SearchRegistry(TDatabase& db, const std::string& phraseIn, const std::string& resultFile) {
  TSearchState& s = SearchState();
  // The cut text keeps its case for the messages and the progress box, while the copy in phrase is
  // folded to match the folded pool.
  const std::string typed = phraseIn.substr(0, kMaxSearchText);
  std::string phrase = typed;
  if (!s.caseSensitive) FoldSearchBytes(phrase);
  s.scanPhrase = phrase;
  // Reset before anything can fail, so that a search without a registry also leaves a count of 0
  // and not that of an earlier scan.
  s.foundCount = 0;
  // For these two kinds the result is the registry's next subset and resultFile is not touched;
  // for the others it is the file of elements.
  const bool registryResults = s.searchKind == skTexts || s.searchKind == skRegistryAll;
  try {
    TRegistry* registry = db.GetRegistry(s.registryKind);
    if (!registry) throw std::runtime_error("No registry");
    TRegistryFilesScope scope(registry);
    // An element search starts from no result: a scan that finds nothing, or fails
    // before finding anything, leaves no earlier result behind.
    if (!registryResults) WriteElements({}, resultFile);
    const std::string pool = PoolFile(*registry);
    std::error_code ec;
    const auto size = std::filesystem::file_size(pool, ec);
    std::unique_ptr<TProgressBox> box;
    if (!ec && size > 200000) {
      box = std::make_unique<TProgressBox>();
      box->Start("Searching for \"" + typed + "\"", static_cast<std::int64_t>(size));
    }
    // The members of the registry's current subset; the others are never reported. The
    // members found go to the next subset's file, each with its ordinal (the subset's
    // order read backwards) at the same place of the ordinal file.
    int subset = registry->CurrentSubsetNo();
    if (subset > 5) {
      registry->SetSubset(0);
      subset = 0;
    }
    s.subsetIndex = subset;
    // Searching subset 0 fills subset 1, and subset 4 fills 5. Subset 5 has no successor, so its
    // own result replaces it.
    const int target = std::min(subset + 1, 5);
    const std::string memberFile = registry->SubsetFileName(target);
    const std::string ordinalFile = RegistryFolder(*registry) + ".ord";
    // Each member's position in the subset (0: not in it).
    const std::int32_t subsetSize = registry->SubsetSize(subset);
    // Indexed by member number, so each hit of the scan is checked against the subset in one step
    // instead of a search through it.
    std::vector<std::int32_t> inSubset(static_cast<std::size_t>(registry->GetMemberCount()) + 1, 0);
    for (std::int32_t i = 1; i <= subsetSize; ++i) {
      const std::int32_t m = registry->GetSubsetMember(i);
      if (m >= 1 && static_cast<std::size_t>(m) < inSubset.size()) inSubset[static_cast<std::size_t>(m)] = i;
    }
    std::vector<std::int32_t> members;
    std::vector<std::int32_t> ordinals;
    // Stays false when the scan throws, so the caller learns of the failure although the hits are
    // kept.
    bool completed = false;
    try {
      completed = ScanPool(pool, phrase, s.caseSensitive, box.get(), [&](std::int32_t m) {
        if (m < 1 || static_cast<std::size_t>(m) >= inSubset.size() || inSubset[static_cast<std::size_t>(m)] == 0)
          return;
        // The scan matches anywhere in a text, so whole words need a second look at the member's
        // own text. "CAT" found inside "CONCATENATE" is dropped here, while "THE CAT SAT" passes.
        if (s.matchWords) {
          std::int32_t n = m;
          std::string text = registry->GetMemberRawText(n);
          if (!s.caseSensitive) FoldSearchBytes(text);
          if (!ContainsSearchWord(phrase, text)) return;
        }
        members.push_back(m);
        // In a subset of 10 members the one at position 1 gets ordinal 10 and the one at position
        // 10 gets 1.
        ordinals.push_back(subsetSize - inSubset[static_cast<std::size_t>(m)] + 1);
        ++s.foundCount;
        if (box) box->ShowCount("Found:", s.foundCount);
      });
    } catch (const std::exception& e) {
      // What was found before the failure stays found.
      ReportException("Search iteration error: \"" + typed + "\"", &e);
    }
    box.reset();
    // A cancelled or failed scan keeps what it found, as far as it went.
    const bool searchedTarget = registry->CurrentSubsetNo() == target;
    registry->FreeSubset(target);
    WriteRaw(memberFile, members);
    WriteRaw(ordinalFile, ordinals);
    if (members.empty()) {
      // With no hits the current subset stays as it was, except when it is the target itself: its
      // file has just been emptied, so it must be loaded again.
      if (searchedTarget) registry->ReloadSubset(target);
      return completed;
    }
    try {
      TWaitCursor wait;
      if (registryResults) {
        // The subset's order restored, the found texts become the registry's next subset.
        SortSubsetFile(memberFile, ordinalFile);
        registry->ReloadSubset(target);
        std::filesystem::remove(ordinalFile, ec);
      } else {
        // The found texts in pool order, then the elements that use them.
        registry->ReloadSubset(target);
        CollectSearchUsers(db, *registry, resultFile, "\"" + typed + "\"");
        registry->SetSubset(0);
      }
    } catch (const std::exception& e) {
      // A failure in this step is reported but does not change the return value, which speaks for
      // the scan alone.
      ReportException("Error displaying search results", &e);
    }
    return completed;
  } catch (const std::exception& e) {
    ReportException("Error searching registry for \"" + typed + "\"", &e);
    return false;
  }
}

bool SearchPhrases(TDatabase& db, const std::string& target) {
  TSearchState& s = SearchState();
  std::error_code ec;
  const auto tmp = std::filesystem::path(ResultFileName(db, 1)).parent_path();
  // Clears the partial results of earlier list searches before new ones are written.
  std::filesystem::remove_all(tmp, ec);
  std::filesystem::create_directories(tmp, ec);
  // An element must hold all the must phrases, so those with the first one are the only
  // candidates. SiftResults tests the remaining phrases on them, and the may list plays no part.
  if (!s.must.Empty()) return SearchRegistry(db, s.must[0], target);
  const int count = std::min(s.may.Count(), 255);
  // The union found something when any of its phrases did, not only the last one: the
  // found count covers every scan. A cancelled scan ends the scans; what they found is
  // still united.
  int found = 0;
  bool completed = true;
  int scanned = 0;
  while (scanned < count && completed) {
    // With three may phrases the first scan writes the target, the second mayfind1.sub and the
    // third mayfind2.sub; the loop below then adds the two files to the target.
    completed = SearchRegistry(db, s.may[scanned], scanned == 0 ? target : ResultFileName(db, scanned));
    found += s.foundCount;
    ++scanned;
  }
  for (int i = 1; i < scanned; ++i) AddSubsetFiles(target, ResultFileName(db, i), target);
  // Each scan has reset the count, so the sum is put back here. A member found by two phrases
  // counts twice in it.
  s.foundCount = found;
  return completed;
}

// The must phrases are compared as they stand, so they have to be folded already when case is
// ignored, as FinishFindDialogValues does.
bool ElementTextPasses(TDatabase& db, std::int32_t n) {
  const TSearchState& s = SearchState();
  std::string text;
  {
    TComponentData data(db);
    TDisposeOnExit dispose(data);
    // An element that cannot be loaded is not rejected for that; it is then judged by its title
    // alone.
    if (data.LoadElement(n)) {
      TRegistry* texts = db.GetRegistry(rkText);
      for (int i = 1; i <= data.ComponentCount(); ++i) {
        const std::uint8_t type = data.GetComponentType(i);
        if (type != ctText && type != ctSpell && type != ctRTF && type != ctHTML) continue;
        std::int32_t member = data.GetComponentMember(i, rkText);
        if (member == 0 || !texts) continue;
        // The space in front keeps the end of one text and the start of the next from joining into
        // a word that neither holds.
        text += " " + WideToUtf8(texts->GetMemberText(member));
      }
    }
  }
  text += " " + WideToUtf8(db.GetTitleText(n));
  std::string folded = text;
  FoldSearchBytes(folded);
  const std::string& cased = s.caseSensitive ? text : folded;
  for (const std::string& phrase : s.must.Phrases())
    if (cased.find(phrase) == std::string::npos) return false;
  // Must-not phrases are folded and compared with the folded text even in a case-sensitive search,
  // so "Cat" in this list also rejects an element that holds "CAT".
  for (std::string phrase : s.mustNot.Phrases()) {
    FoldSearchBytes(phrase);
    if (folded.find(phrase) != std::string::npos) return false;
  }
  return true;
}

bool SiftResults(TDatabase& db, const std::string& searched) {
  const TSearchState& s = SearchState();
  if (s.must.Empty() && s.mustNot.Empty()) return true;
  // A single must phrase with nothing else was already tested by the scan, so reading every found
  // element again could not remove one.
  if (s.may.Empty() && s.mustNot.Empty() && s.must.Count() == 1) return true;
  const std::vector<std::int32_t> found = ReadElements(searched);
  std::unique_ptr<TProgressBox> box;
  if (found.size() > 50) {
    box = std::make_unique<TProgressBox>();
    box->Start("Sifting the results", static_cast<std::int64_t>(found.size()));
  }
  std::vector<std::int32_t> kept;
  bool cancelled = false;
  for (std::size_t i = 0; i < found.size() && !cancelled; ++i) {
    if (box && i % 25 == 0) {
      box->ShowDone(static_cast<std::int64_t>(i));
      box->ShowText("Sift: " + db.DescribeElement(found[i]));
      box->ShowCount("Found:", static_cast<std::int64_t>(kept.size()));
      // A cancel keeps the elements kept so far.
      cancelled = box->Break();
      if (cancelled) break;
    }
    // An element already kept is not added again, so the result holds each one once, in the order
    // found.
    if (ElementTextPasses(db, found[i]) && std::find(kept.begin(), kept.end(), found[i]) == kept.end())
      kept.push_back(found[i]);
  }
  // Replaces the list that was read. After a cancel, the elements not yet tested are therefore
  // gone from it.
  WriteElements(kept, searched);
  return !cancelled;
}

int FoundTextsSubset() {
  const TSearchState& s = SearchState();
  // Relies on the subset index and count left by the latest scan, so it must be asked before
  // another search runs.
  return s.foundCount > 0 ? std::min(s.subsetIndex + 1, 5) : s.subsetIndex;
}

bool RunTextSearch(TDatabase& db) {
  TStoreOperation operation;
  TSearchState& s = SearchState();
  const std::string searched = ResultFileName(db, 0);
  if (searched.empty()) return false;
  // A cancelled or failed scan or sift leaves what it found, as far as it went; the found
  // count then tells whether there is anything to show.
  if (s.listMode && s.searchKind != skTexts) {
    SearchPhrases(db, searched);
    SiftResults(db, searched);
  } else {
    // Find texts leaves its result in the text registry's next subset, not in searched.sub.
    SearchRegistry(db, s.searchText, searched);
  }
  return true;
}

bool SearchInBranch(TDatabase& db, std::int32_t branch) {
  if (!RunTextSearch(db)) return false;
  const std::string searched = ResultFileName(db, 0);
  std::error_code ec;
  // A missing file means that the search found no elements, which is a success with nothing to
  // narrow down.
  if (!std::filesystem::exists(searched, ec)) return true;
  const auto tmp = std::filesystem::path(searched).parent_path() / "tmp";
  // Needed here because a search for a single phrase does not create the folder; only
  // SearchPhrases does.
  std::filesystem::create_directories(tmp, ec);
  const std::string branchFile = BranchSubsetFile(db);
  const std::string inBranch = (tmp / "in_branch.sub").string();
  // A leftover from an earlier branch search would otherwise be taken below for the new
  // intersection.
  std::filesystem::remove(inBranch, ec);
  // On failure searched.sub still holds the elements found in the whole collection, so the caller
  // must not show it as the branch's result.
  if (branchFile.empty() || !SaveBranchAsSubset(db, branch, branchFile, false)) return false;
  IntersectSubsetFiles(branchFile, searched, inBranch);
  // An empty intersection leaves no result file, as an empty search does.
  if (std::filesystem::exists(inBranch, ec) && std::filesystem::file_size(inBranch, ec) > 0) {
    std::filesystem::rename(inBranch, searched, ec);
  } else {
    std::filesystem::remove(inBranch, ec);
    std::filesystem::remove(searched, ec);
  }
  // Holds the outcome of the last file operation. Removing a file that does not exist is no error,
  // so an empty intersection still returns true.
  return !ec;
}

std::string NoResultsMessage() {
  const TSearchState& s = SearchState();
  if (s.foundCount > 0) return {};
  // List mode names the phrase of the latest scan, folded if case was ignored; a simple search
  // names the text with its case kept.
  if (s.listMode) return "No elements containing text \"" + s.scanPhrase + "\" found";
  return "\"" + s.searchText + "\" not found";
}

// ---- The find dialogs' values -----------------------------------------------------------

void TakeSimpleFindValues(const std::u16string& findText, bool matchCase, bool matchWords) {
  TSearchState& s = SearchState();
  s.searchText = WideToUtf8(findText).substr(0, kMaxSearchText);
  s.caseSensitive = matchCase;
  s.matchWords = matchWords;
  s.scanPhrase = s.searchText;
  if (!matchCase) FoldSearchBytes(s.scanPhrase);
  s.listMode = false;
  // Made from the cut text and not from findText, so that both forms of the search text agree.
  s.wideSearchText = Utf8ToWide(s.searchText);
}

bool TakeUnicodeFindValues(const std::u16string& unicodeText, const std::u16string& codePageText) {
  TSearchState& s = SearchState();
  s.must.Clear();
  s.may.Clear();
  s.mustNot.Clear();
  s.wideSearchText = unicodeText;
  s.searchText = WideToUtf8(unicodeText).substr(0, kMaxSearchText);
  if (s.searchText.empty()) {
    s.wideSearchText = codePageText;
    // Each character becomes one byte, so the two characters "Ã©" give the bytes C3 A9, which is
    // "é" as UTF-8. The search is case-sensitive so that these bytes are matched without folding.
    s.searchText = WideToCp1252(codePageText).substr(0, kMaxSearchText);
  }
  s.matchWords = false;
  s.caseSensitive = true;
  s.listMode = false;
  s.scanPhrase = s.searchText;
  s.searchKind = skElements;
  return !s.searchText.empty();
}

std::string TakeFindDialogLists(const TFindDialogValues& v) {
  TSearchState& s = SearchState();
  s.must.Clear();
  s.may.Clear();
  s.mustNot.Clear();
  s.searchText = WideToUtf8(v.findText).substr(0, kMaxSearchText);
  s.wideSearchText = v.findText;
  // A list that consists of empty lines counts as empty, so blank lines under "Must find" do not
  // set the may phrases aside.
  auto hasText = [](const std::vector<std::u16string>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const std::u16string& l) { return !l.empty(); });
  };
  std::string information;
  if (hasText(v.mustLines)) {
    // The search text is added before the lines and so becomes the first phrase, the one
    // SearchPhrases scans for.
    if (!s.searchText.empty()) s.must.Add(s.searchText);
    for (const auto& line : v.mustLines)
      if (!line.empty()) s.must.Add(WideToUtf8(line));
    if (hasText(v.mayLines)) information = "\"May find\" entries are meaningless if \"Must find\" is non-empty";
  } else {
    if (!s.searchText.empty()) s.may.Add(s.searchText);
    for (const auto& line : v.mayLines)
      if (!line.empty()) s.may.Add(WideToUtf8(line));
  }
  for (const auto& line : v.mustNotLines) {
    // A phrase in both lists is taken out of the may list, so that no scan looks for what the sift
    // would reject.
    s.may.Remove(WideToUtf8(line));
    if (!line.empty()) s.mustNot.Add(WideToUtf8(line));
  }
  return information;
}

void FinishFindDialogValues(bool matchCase, bool matchWords) {
  TSearchState& s = SearchState();
  s.caseSensitive = matchCase;
  s.matchWords = matchWords;
  s.listMode = true;
  s.scanPhrase = s.searchText;
  if (!matchCase) {
    // The lists are folded before the scan phrase is inserted, so that a phrase already listed is
    // recognised.
    s.must.Fold();
    s.may.Fold();
    s.mustNot.Fold();
    FoldSearchBytes(s.scanPhrase);
  }
  // With a may list of "CAT", "DOG" and the scan phrase "DOG", the list becomes "DOG", "CAT"
  // without a repeat.
  if (!s.scanPhrase.empty()) s.may.Insert(s.scanPhrase);
  // With no search text typed, the first may phrase stands in for it.
  if (s.searchText.empty() && !s.may.Empty()) s.searchText = s.may[0];
  s.wideSearchText = Utf8ToWide(s.searchText);
}

std::string WebSearchQuery() {
  const TSearchState& s = SearchState();
  std::string query;
  for (const auto& p : s.must.Phrases()) query += " " + p;
  // Example: must "A" and "B", may "C" and must-not "D" give "A B OR C -D"; may phrases "C" and
  // "E" alone give "C OR E", as the first one gets no "OR" in front.
  for (const auto& p : s.may.Phrases()) query += query.empty() ? p : " OR " + p;
  for (const auto& p : s.mustNot.Phrases()) query += " -" + p;
  return Trim(query);
}

// ---- Search definitions --------------------------------------------------------------------

namespace {

constexpr const char* kDefinitionsSection = "Search definitions";

void ReadList(TIniFile& ini, const std::string& section, const std::string& key, TPhraseList& list) {
  for (int n = 1;; ++n) {
    const std::string value = ini.ReadString(section, key + " " + std::to_string(n), "");
    // The keys are numbered from 1 and the first missing or empty one ends the list, so the
    // numbers must run without a gap.
    if (value.empty()) break;
    list.Add(value);
  }
}

void WriteList(TIniFile& ini, const std::string& section, const std::string& key, const TPhraseList& list) {
  for (int n = 1; n <= list.Count(); ++n) ini.WriteString(section, key + " " + std::to_string(n), list[n - 1]);
}

bool WriteNames(TIniFile& ini, const std::vector<std::string>& names) {
  // The whole section goes first; if the new list is shorter, old names with higher numbers would
  // otherwise be read as part of it.
  ini.EraseSection(kDefinitionsSection);
  bool ok = true;
  for (std::size_t i = 0; i < names.size(); ++i)
    ok = ini.WriteString(kDefinitionsSection, "Def " + std::to_string(i + 1), names[i]) && ok;
  return ok;
}

}  // namespace

std::string SearchDefinitionsFile(TDatabase& db) { return db.CollectionFile("search.ini"); }

std::vector<std::string> ReadSearchDefinitionList(const std::string& iniPath) {
  TIniFile ini(iniPath);
  std::vector<std::string> names;
  for (int n = 1;; ++n) {
    const std::string name = ini.ReadString(kDefinitionsSection, "Def " + std::to_string(n), "");
    if (name.empty()) break;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  // unique drops only neighbouring repeats, so it depends on the sort before it.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

void LoadSearchDefinition(const std::string& iniPath, const std::string& name) {
  TIniFile ini(iniPath);
  TSearchState& s = SearchState();
  s.searchText = ini.ReadString(name, "Search string", "").substr(0, kMaxSearchText);
  // Phrases are added to what the lists hold, so a caller who wants only this definition clears
  // them first. List mode and the scan phrase are not set here; FinishFindDialogValues does that.
  ReadList(ini, name, "Must find", s.must);
  ReadList(ini, name, "May find", s.may);
  ReadList(ini, name, "Must not find", s.mustNot);
  s.caseSensitive = ini.ReadBool(name, "Case sensitive", false);
  s.matchWords = ini.ReadBool(name, "Match words", false);
  s.wideSearchText = Utf8ToWide(s.searchText);
}

bool SaveSearchDefinition(const std::string& iniPath, const std::string& name) {
  // An empty name would sort to the front of the list, and reading stops at the first empty name,
  // which would hide all the others.
  if (name.empty()) return false;
  TIniFile ini(iniPath);
  ini.BeginUpdate();
  // Read through a separate TIniFile before this one has changed anything, so it is the list as
  // stored, to which the name is added.
  std::vector<std::string> names = ReadSearchDefinitionList(iniPath);
  names.push_back(name);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  WriteNames(ini, names);
  const TSearchState& s = SearchState();
  // Without this, saving two must phrases over a definition that had five would leave numbers 3 to
  // 5 to be loaded with them.
  ini.EraseSection(name);
  ini.WriteString(name, "Search string", s.searchText);
  WriteList(ini, name, "Must find", s.must);
  WriteList(ini, name, "May find", s.may);
  WriteList(ini, name, "Must not find", s.mustNot);
  ini.WriteBool(name, "Case sensitive", s.caseSensitive);
  ini.WriteBool(name, "Match words", s.matchWords);
  return ini.EndUpdate();
}

bool DeleteSearchDefinition(const std::string& iniPath, const std::string& name) {
  std::vector<std::string> names = ReadSearchDefinitionList(iniPath);
  const auto it = std::find(names.begin(), names.end(), name);
  // An unknown name returns before any update begins, so the file stays as it is.
  if (it == names.end()) return false;
  names.erase(it);
  TIniFile ini(iniPath);
  ini.BeginUpdate();
  // The remaining names are numbered anew. If "Def 2" of three were just taken out, reading would
  // stop at the gap and "Def 3" would be lost from the list.
  WriteNames(ini, names);
  ini.EraseSection(name);
  return ini.EndUpdate();
}

}  // namespace qv
