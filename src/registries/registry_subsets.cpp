// The six subsets of a registry (0: the main index in name order; 1 to 5: selections),
// their files, the current subset, and the name search over a sorted subset.
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/queue.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/name_order.h"
#include "registries/registry.h"
#include "registries/registry_internal.h"
#include "foundation/store_journal.h"

namespace qv {

using registry_detail::Num;
using registry_detail::TFilesBracket;
using registry_detail::TScopedProgress;
using registry_detail::TSubsetBracket;

namespace {

// Spare entries of a loaded subset, so that insertions rarely grow it.
constexpr int kSpareEntries = 10000;

// Guards the subset arrays, which are indexed without a check. It also stops the 255 that
// ReloadSubset leaves in currentSubset_ for a moment.
void CheckSubsetNumber(int k) {
  if (k < 0 || k > 5) throw std::out_of_range("Subset number " + Num(k));
}

// Drops the same end characters as CleanRegText, so a name typed with blanks after it still meets
// its stored text.
std::string TrimRight(const std::string& text) {
  std::string trimmed = text;
  while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\r' || trimmed.back() == '\n')) {
    trimmed.pop_back();
  }
  return trimmed;
}

}  // namespace

std::string TRegistry::SubsetFileName(int k) const {
  const std::string path = RegistryFolder(*this) + (k == 0 ? std::string(".ptr") : ".su" + Num(k));
  return ExistingFileCase(path);
}

// Makes subset k current, loading it on first use. The current pointer can be null afterwards, as
// when the registry has no files and the subset is not in memory, so code that uses it tests it
// first.
void TRegistry::SetSubset(int k) {
  if (k == currentSubset_) return;
  try {
    CheckSubsetNumber(k);
    if (k != 0) RegistryHost().HideTranslationEditor();
    currentSubset_ = k;
    LoadSubset(k);
    current_ = subsets_[static_cast<std::size_t>(k)].get();
  } catch (const std::exception&) {
    ReportError("Error setting registry subset #" + Num(k));
  }
}

// Loads a subset once; a later call finds it in memory and returns. An entry takes 4 bytes, so a
// file of 4000 bytes gives 1000 entries and a capacity of 11000.
void TRegistry::LoadSubset(int k) {
  CheckSubsetNumber(k);
  auto& subset = subsets_[static_cast<std::size_t>(k)];
  if (subset || !hasFiles_) return;
  try {
    const std::string file = SubsetFileName(k);
    const auto size = static_cast<int>(FileSizeOf(file) / 4);
    auto loaded = std::make_unique<TMemberIndex>(size + kSpareEntries);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) && AccessMode() != amRead) {
      // A missing subset file is created empty.
      loaded->SaveFile(file, 0);
    }
    loaded->LoadFile(file, loaded->Capacity());
    subsetSizes_[static_cast<std::size_t>(k)] = loaded->Count();
    // Handed over only after the file was read: a failure before this leaves the subset unloaded,
    // and the next call tries again.
    subset = std::move(loaded);
  } catch (const std::exception& e) {
    FatalError("Cannot load registry members", &e);
  }
}

// True also when there is nothing to do: in read mode, for the main index in any mode but full
// access, with saving switched off, or for an unchanged subset. False means that the writing
// failed.
bool TRegistry::SaveMembers(int k) {
  if (AccessMode() == amRead) return true;
  if (k == 0 && AccessMode() != amFull) return true;
  if (!RegistrySwitches().SaveSubsets) return true;
  try {
    CheckSubsetNumber(k);
    TMemberIndex* subset = subsets_[static_cast<std::size_t>(k)].get();
    if (!subset) {
      ReportBug("Member subset not loaded at TRegistry.SaveMembers");
      return true;
    }
    if (subset->Modified()) subset->SaveFile(SubsetFileName(k), subsetSizes_[static_cast<std::size_t>(k)]);
    return true;
  } catch (const std::exception&) {
    ReportError("Error saving registry members");
    return false;
  }
}

void TRegistry::SaveAllSubsets() {
  for (int k = 0; k <= 5; ++k) {
    // Subsets not in memory are passed over here because SaveMembers would report them as a bug.
    // The first failure ends the loop.
    if (subsets_[static_cast<std::size_t>(k)] && !SaveMembers(k)) return;
  }
}

// Releases a subset from memory; its file stays. Outside an index batch nothing is saved here, so
// changes to be kept need SaveMembers first.
void TRegistry::FreeSubset(int k) {
  if (k < 0 || k > 5) return;
  auto& subset = subsets_[static_cast<std::size_t>(k)];
  if (!subset) return;
  // A change waiting for the end of an index batch is written before the index goes.
  if (TRegistryIndexBatch::Active() && subset->Modified()) SaveMembers(k);
  // The current pointer does not own the index, so it is cleared before the index is destroyed.
  if (current_ == subset.get()) current_ = nullptr;
  subset.reset();
}

void TRegistry::FreeSubsets(bool all) {
  try {
    for (int k = all ? 0 : 1; k <= 5; ++k) FreeSubset(k);
  } catch (const std::exception& e) {
    ReportException("Error releasing member arrays", &e);
  }
}

void TRegistry::ReloadSubset(int k) {
  FreeSubset(k);
  // No subset has the number 255, so SetSubset cannot take k for the current one and return before
  // it loads the file again.
  currentSubset_ = 255;
  SetSubset(k);
}

// On failure k still receives the current number, so the caller must go by the result.
bool TRegistry::NextSubsetNo(int& k) {
  k = currentSubset_;
  if (currentSubset_ >= 5) {
    ReportWarning("Last registry subset in use");
    return false;
  }
  k = currentSubset_ + 1;
  return true;
}

// Removes a selection and moves the later ones down, files and loaded indexes alike. With k = 3,
// .su3 is removed, .su4 becomes .su3 and .su5 becomes .su4. Going upwards matters: each rename
// needs its target name freed by the step before. File errors are ignored, since a selection may
// have no file.
void TRegistry::DeleteSubset(int k) {
  TStoreOperation operation;
  if (k == 0) {
    ReportBug("Deleting SubsetNo=1 at DeleteSubset");
    return;
  }
  if (k < 1 || k > 5) return;
  CloseFiles(true);
  const std::string base = RegistryFolder(*this);
  for (int i = k; i <= 5; ++i) {
    FreeSubset(i);
    std::error_code ec;
    std::filesystem::remove(SubsetFileName(i), ec);
    if (i < 5) {
      std::filesystem::rename(SubsetFileName(i + 1), base + ".su" + Num(i), ec);
      auto& next = subsets_[static_cast<std::size_t>(i + 1)];
      if (next) {
        subsets_[static_cast<std::size_t>(i)] = std::move(next);
        subsetSizes_[static_cast<std::size_t>(i)] = subsetSizes_[static_cast<std::size_t>(i + 1)];
      }
    }
  }
  // The indexes have changed places, so the pointer is taken anew from the number. If 4 was
  // current and 3 was deleted, 4 stays current but now stands for the former 5.
  current_ = currentSubset_ <= 5 ? subsets_[static_cast<std::size_t>(currentSubset_)].get() : nullptr;
}

// ---- Entries of the current subset ----------------------------------------------------------

std::int32_t TRegistry::GetSubsetMember(std::int32_t index) {
  try {
    if (!current_) throw std::logic_error("No current subset");
    return current_->GetItem(index);
  } catch (const std::exception&) {
    ReportError("Error accessing registry memory");
    return 0;
  }
}

// Reads any loaded subset without making it current. An unloaded subset or an index outside 1 to
// Count gives 0 and no report, unlike the overload above.
std::int32_t TRegistry::GetSubsetMember(int k, std::int32_t index) const {
  if (!SubsetLoaded(k)) return 0;
  const TMemberIndex& subset = *subsets_[static_cast<std::size_t>(k)];
  return index > 0 && index <= subset.Count() ? subset.GetItem(index) : 0;
}

std::int32_t TRegistry::GetSubsetIndex(std::int32_t n) {
  if (n == 0) return 0;
  try {
    if (!current_) throw std::logic_error("No current subset");
    return current_->Locate(n, -1);
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Error computing registry member index");
    return 0;
  }
}

std::int32_t TRegistry::GetSubsetSlot(std::int32_t index) {
  TFilesBracket files(*this);
  try {
    // GetSubsetMember handles its own errors and gives 0, so the handler below sees only failures
    // of the slot lookup.
    return GetFilespaceSlot(GetSubsetMember(index));
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot access registry object from index");
    return 0;
  }
}

// ---- Name search ---------------------------------------------------------------------------------

bool TRegistry::SearchSubset(const std::string& text, std::int32_t& index) {
  return SearchKey(Utf8ToWide(TrimRight(text)), index);
}

// Searches the main index or the current subset and then restores the subset that was current. The
// key is taken as it is; SearchSubset is the one that trims. For an empty or unloaded subset the
// index is 1, the place of a first entry.
bool TRegistry::SearchKey(const std::u16string& key, std::int32_t& index) {
  const int remembered = currentSubset_;
  const bool onMain = SearchesMainSubset();
  if (onMain) SetSubset(0);
  bool found = false;
  try {
    CheckSubsetNumber(currentSubset_);
    if (subsetSizes_[static_cast<std::size_t>(currentSubset_)] == 0 || !current_) {
      index = 1;
    } else {
      TFilesBracket files(*this);
      found = BinarySearch(key, index);
    }
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot proceed with registry search");
    found = false;
  }
  // A remembered 255 is no subset to go back to; SetSubset would only report it as an error.
  if (onMain && remembered <= 5) SetSubset(remembered);
  return found;
}

// The index is a guess and may lie outside the subset: with lo, hi and probe all 1, the left guess
// is (1 + 0) / 2 = 0.
void TRegistry::PrefetchProbe(std::int32_t index) const {
  // A hint for the memory system only; nothing here can change a result.
  if (current_) names_.Prefetch(current_->PeekItem(index));
}

// Tells whether a name just read may be remembered. Redirected members and records whose length or
// place does not fit the pool are refused, so they are read afresh at each probe.
bool TRegistry::NameCacheable(std::int32_t member) const {
  if (!filesOpen_ || member < 1 || member > memberCount_ ||
      static_cast<std::size_t>(member) > mem_.RecordCount<TRegistryMember>()) {
    return false;
  }
  TRegistryMember record;
  mem_.ReadRecord(static_cast<std::size_t>(member - 1), record);
  if (record.Redirected != 0) return false;
  // A member without text has an empty name, and no pool bytes need checking for it.
  if (record.TextPos <= 0 || record.TextLen == 0 || record.TextLen == kRegEntryOverhead) return true;
  if (record.TextLen < kRegEntryOverhead) return false;
  // The text must lie whole within the pool: position 101 and length 16 need 100 + 10 = 110 bytes.
  // The six end bytes are not counted.
  return static_cast<std::size_t>(record.TextPos - 1) + static_cast<std::size_t>(record.TextLen - kRegEntryOverhead) <=
         reg_.Size();
}

// The view may point into probeText_, which the next name not remembered overwrites, so it must be
// used before another call.
std::u16string_view TRegistry::ProbeName(std::int32_t member) {
  std::u16string_view name;
  if (names_.Lookup(member, name)) return name;
  std::int32_t m = member;
  ReadTextInto(m, true, DecodesEveryFormat(), probeText_);
  if (NameCacheable(member)) names_.Store(member, probeText_);
  return probeText_;
}

// Needs a current subset and open files, which SearchKey provides. Among equal names the hit may
// be any one of them, not always the first.
bool TRegistry::BinarySearch(const std::u16string& key, std::int32_t& index) {
  try {
    if (mem_.Generation() != namesMemGeneration_ || reg_.Generation() != namesRegGeneration_) {
      // The files were read anew: every remembered name may be out of date.
      names_.Clear();
      namesMemGeneration_ = mem_.Generation();
      namesRegGeneration_ = reg_.Generation();
    }
    const std::int32_t size = subsetSizes_[static_cast<std::size_t>(currentSubset_)];
    std::int32_t lo = 1;
    std::int32_t hi = size;
    std::int32_t probe = (lo + hi) / 2;
    std::int32_t last = 0;
    int lastOrder = 0;
    // The bounds after going left or right from a probe.
    const auto leftHi = [](std::int32_t probe, std::int32_t hi) { return probe < hi ? probe : hi - 1; };
    // A bound moves onto the probe, not past it, and steps by one only when it already stands
    // there; without that step the loop would not end. For five names and a key between the third
    // and fourth, the probes are 3, 4, 3, 4; the last order is negative, so the index is 4.
    const auto rightLo = [](std::int32_t lo, std::int32_t probe) { return lo < probe ? probe : lo + 1; };
    while (lo <= probe && probe <= hi) {
      // Looks ahead while this probe is compared: the remembered names of both possible
      // next probes are fetched, and while the index is unchanged those of the four after.
      const std::int32_t hiL = leftHi(probe, hi), loR = rightLo(lo, probe);
      const std::int32_t left = (lo + hiL) / 2, right = (loR + hi) / 2;
      PrefetchProbe(left);
      PrefetchProbe(right);
      if (current_->Flat()) {
        PrefetchProbe((lo + leftHi(left, hiL)) / 2);
        PrefetchProbe((rightLo(lo, left) + hiL) / 2);
        PrefetchProbe((loR + leftHi(right, hi)) / 2);
        PrefetchProbe((rightLo(loR, right) + hi) / 2);
      }

      const int order = CompareMemberNames(key, ProbeName(GetSubsetMember(probe)));
      last = probe;
      if (order == 0) {
        index = probe;
        return true;
      }
      lastOrder = order;
      if (order < 0) {
        hi = hiL;
      } else {
        lo = loR;
      }
      probe = (lo + hi) / 2;
    }
    // Where the key would be inserted to keep the name order.
    index = last == 0 ? 1 : (lastOrder < 0 ? last : last + 1);
    return false;
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot find registry member index for:" + WideToCp1252(key));
    return false;
  }
}

// Takes the text as UTF-8 first, then as Windows code page text. On a miss the member is read from
// the insertion place, so only the result tells whether the name was found.
bool TRegistry::FindMember(const std::string& text, std::int32_t& member) {
  const int remembered = currentSubset_;
  const bool onMain = SearchesMainSubset();
  // SearchKey would switch subsets by itself, but it also switches back. The index counts in the
  // subset searched, so that one must stay current until GetSubsetMember has read the member.
  if (onMain) SetSubset(0);
  bool found = false;
  try {
    std::int32_t index = 1;
    found = SearchSubset(text, index);
    if (!found) {
      const std::string utf8 = Cp1252ToUtf8(text);
      // Plain ASCII text is the same in both encodings and is not searched twice.
      if (utf8 != text) found = SearchSubset(utf8, index);
    }
    member = GetSubsetMember(index);
  } catch (const std::exception&) {
    ReportError("Error finding registry member position");
  }
  if (onMain && remembered <= 5) SetSubset(remembered);
  return found;
}

std::vector<std::int32_t> TRegistry::MembersNamed(const std::u16string& text) {
  std::vector<std::int32_t> members;
  const int remembered = currentSubset_;
  const bool onMain = SearchesMainSubset();
  if (onMain) SetSubset(0);
  try {
    TFilesBracket files(*this);
    std::int32_t index = 1;
    if (current_ && SearchKey(text, index)) {
      // Equal names stand next to each other in the name order.
      const std::int32_t size = subsetSizes_[static_cast<std::size_t>(currentSubset_)];
      // Compares the exact text, while the search goes by the name order.
      const auto named = [&](std::int32_t i) { return ProbeName(GetSubsetMember(i)) == text; };
      std::int32_t first = index;
      while (first > 1 && named(first - 1)) --first;
      // Entries from the first up to the hit are taken without a second test, those after it only
      // while the text is equal. With the hit at 7 and equal names at 5, 6 and 8, the loop takes 5
      // to 8 and stops at 9.
      for (std::int32_t i = first; i <= size && (i <= index || named(i)); ++i) members.push_back(GetSubsetMember(i));
    }
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot find registry members of:" + WideToCp1252(text));
  }
  if (onMain && remembered <= 5) SetSubset(remembered);
  return members;
}

// Collects the members of the current subset that have at least one user in the element file, and
// writes them as selection k. Only the file changes: a subset k already in memory keeps its old
// entries until it is loaded again.
void TRegistry::SelectMembersUsedBy(const std::string& elementSubsetFile, int k) {
  TStoreOperation operation;
  try {
    CheckSubsetNumber(currentSubset_);
    const std::int32_t size = subsetSizes_[static_cast<std::size_t>(currentSubset_)];
    TScopedProgress progress("Selecting member users matching the subset", size);
    TQueue elements;
    elements.LoadFromFile(elementSubsetFile);
    TQueue selected;
    TQueue users;
    for (std::int32_t i = 1; i <= size; ++i) {
      const std::int32_t member = GetSubsetMember(i);
      if (i % 50 == 0) {
        progress.Box().ShowDone(i);
        // Breaking off leaves only the loop: the members selected so far are still written.
        if (progress.Box().Break()) break;
      }
      GetNoOfUser(member, users, false);
      for (int u = 1; u <= users.Count(); ++u) {
        if (elements.Contains(users.GetElement(u))) {
          selected.AddElement(member, true);
          // One matching user is enough, and leaving here adds the member once however many of its
          // users match.
          break;
        }
      }
    }
    selected.SaveToFile(SubsetFileName(k));
  } catch (const std::exception&) {
    ReportError("Cannot match subset to registry");
  }
}

}  // namespace qv
