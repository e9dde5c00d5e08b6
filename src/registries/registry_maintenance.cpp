// Looking after a registry as a whole and changing members in place: rebuilding the main
// index, renaming members (with the interactive rename that offers a merge), merging one
// member into another through a redirection, replacing within member texts and writing a
// registry's texts to a text file.
#include <algorithm>
#include <limits>
#include <stdexcept>

#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/pickers.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "registries/name_order.h"
#include "registries/partner_text.h"
#include "registries/registry_kinds.h"
#include "registries/registry.h"
#include "registries/registry_internal.h"
#include "registries/rich_members.h"
#include "registries/unique_names.h"

namespace qv {

using registry_detail::Num;
using registry_detail::TFilesBracket;
using registry_detail::TScopedProgress;
using registry_detail::TSubsetBracket;

bool TRegistry::GetMemberRecord(std::int32_t n, TRegistryMember& record) {
  ClearMemberRecord(record);
  if (n < 1 || n > memberCount_) return false;
  TFilesBracket files(*this);
  try {
    record = ReadMember(n);
    return true;
  } catch (const std::exception& e) {
    ReportException("Cannot read registry member #" + Num(n), &e);
    return false;
  }
}

// ---- Reindexing ----------------------------------------------------------------------------------

void TRegistry::Reindex() {
  if (!hasFiles_) return;
  const int remembered = currentSubset_;
  SetSubset(0);
  if (!current_) return;
  const std::int32_t oldSize = subsetSizes_[0];
  std::unique_ptr<TScopedProgress> progress;
  bool wasClosed = false;
  try {
    OpenFiles(wasClosed);
    const std::int32_t count = memberCount_;
    if (count > 1000) progress = std::make_unique<TScopedProgress>("Reindexing registry", count);
    // The names are gathered first and sorted once: the same order as inserting each
    // member at its search position, in time proportional to n log n. The name order
    // (CompareMemberNames) is by the upper-case form, then by the exact text, the greater
    // first; both forms are kept in one buffer each, so that the sort reads memory in few
    // places, and equal names keep the order of their member numbers.
    struct TKey {
      std::size_t upper;
      std::size_t exact;
      std::uint32_t length;
      std::int32_t member;
    };
    std::vector<TKey> keys;
    keys.reserve(static_cast<std::size_t>(count));
    std::u16string uppers;
    std::u16string exacts;
    std::u16string name;
    for (std::int32_t m = 1; m <= count; ++m) {
      if (progress && m % 300 == 0) progress->Box().ShowDone(m);
      const TRegistryMember record = ReadMember(m);
      if (record.TextPos == 0 || record.Redirected != 0) continue;
      std::int32_t member = m;
      ReadTextInto(member, true, DecodesEveryFormat(), name);
      keys.push_back(TKey{uppers.size(), exacts.size(), static_cast<std::uint32_t>(name.size()), m});
      exacts += name;
      for (const char16_t unit : name) uppers += UpperCaseUnit(unit);
    }
    const auto view = [](const std::u16string& buffer, std::size_t at, std::uint32_t length) {
      return std::u16string_view(buffer).substr(at, length);
    };
    std::sort(keys.begin(), keys.end(), [&](const TKey& a, const TKey& b) {
      if (const int c = view(uppers, a.upper, a.length).compare(view(uppers, b.upper, b.length)); c != 0) return c < 0;
      if (const int c = view(exacts, a.exact, a.length).compare(view(exacts, b.exact, b.length)); c != 0) return c > 0;
      return a.member < b.member;
    });
    std::vector<std::int32_t> entries;
    entries.reserve(keys.size());
    const bool reportDuplicates = kind_ == rkTranslation || kind_ == rkComment;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (reportDuplicates && i > 0 && keys[i - 1].length == keys[i].length &&
          view(exacts, keys[i - 1].exact, keys[i - 1].length) == view(exacts, keys[i].exact, keys[i].length)) {
        std::int32_t member = keys[i].member;
        ReportError("Duplicate name: " + GetMemberShortText(member));
      }
      entries.push_back(keys[i].member);
    }
    current_->Assign(entries);
    subsetSizes_[0] = current_->Count();
    if (subsetSizes_[0] != oldSize) {
      ReportError("Wrong size of registry index\r\nReported: " + Num(oldSize) + "\r\nFound: " + Num(subsetSizes_[0]));
    }
  } catch (const std::exception& e) {
    ReportException("Cannot reindex registry " + RegistryFolder(*this), &e);
  }
  if (remembered <= 5) SetSubset(remembered);
  CloseFiles(wasClosed);
  // The index is written in full even when the files were open already.
  SaveMembers(0);
  progress.reset();
  ReportWarning("Registry checkup complete");
}

// ---- Renaming ------------------------------------------------------------------------------------

std::int32_t TRegistry::RenameMember(std::int32_t n, const std::string& text, bool unique) {
  if (AccessMode() != amFull) return 0;
  if ((kind_ == rkTranslation || kind_ == rkComment) && n > memberCount_) FillOut(n);
  if (n == 0 || CheckPosition(n)) return 0;
  std::string newText = TrimMemberName(text);
  std::string oldText;
  TSubsetBracket mainIndex(*this, 0);
  TFilesBracket files(*this);
  try {
    if (!current_) throw std::runtime_error("No main index");
    TRegistryMember record = ReadMember(n);
    if (record.TextPos != 0) oldText = ExtractTextFromFile(reg_, record.TextPos, record.TextLen);
    std::int32_t index = record.TextPos == 0 ? 0 : current_->Locate(n, subsetSizes_[0]);
    if (record.TextPos != 0 && oldText == newText) return index;
    if (unique) MakeUniqueName(*this, newText);
    const std::size_t newLength = CleanRegText(newText).size();
    const std::int32_t oldLength =
        record.TextPos != 0 && record.TextLen > kRegEntryOverhead ? record.TextLen - kRegEntryOverhead : 0;
    if (record.TextPos != 0) BlankRegEntry(record.TextPos, oldLength);
    // A longer text, and a member without an entry (deleted) or with one that does not
    // lie wholly in the pool, is appended; otherwise it takes the old entry's place.
    if (record.TextPos == 0 || !EntryInPool(record.TextPos, record.TextLen) ||
        static_cast<std::size_t>(oldLength) < newLength) {
      record.TextPos = static_cast<std::int32_t>(reg_.Size()) + 1;
    }
    WriteRegEntry(n, record, newText);
    WriteMember(n, record);
    if (index > 0) {
      current_->DeleteItem(index);
      subsetSizes_[0] = current_->Count();
    }
    std::int32_t at = 1;
    SearchSubset(newText, at);
    at = std::clamp<std::int32_t>(at, 1, subsetSizes_[0] + 1);
    current_->InsertBlock(at, 1);
    current_->SetItem(at, n);
    subsetSizes_[0] = current_->Count();
    return at;
  } catch (const std::exception&) {
    ReportError("Cannot rename registry member\r\nFrom: \"" + oldText + "\"\r\nTo: \"" + newText + "\"");
    return 0;
  }
}

namespace {

// A name (UTF-8) for a message: at most 500 characters.
std::string Shortened(const std::string& text) {
  const std::u16string wide = Utf8ToWide(text);
  return wide.size() > 500 ? WideToUtf8(ShortenString(wide, 500)) : text;
}

// "N" another name, "M" merge, "C" a unique name, "Q" quit (also when closed).
char AskNameConflict(const std::string& oldName, const std::string& answer) {
  const char key = MessageBoxes().Choices("Chosen name already exists!\r\n\r\nOld name:\r\n" + Shortened(oldName) +
                                              "\r\n\r\nConflict name:\r\n" + Shortened(answer),
                                          {{'N', "Let me choose another &name"},
                                           {'M', "&Merge two members into one"},
                                           {'C', "&Choose a unique name automatically"},
                                           {'Q', "&Quit rename operation"}});
  return key == 0 ? 'Q' : key;
}

// "N" the renamed member's object, "O" the other member's, "C" cancel (also when closed).
char AskMergeChoice(const std::string& oldName, const std::string& answer) {
  const char key = MessageBoxes().Choices(
      "Which object should be used after merger?\r\nNew member name: " + answer,
      {{'N', "Use &new \"" + DoubleAmpersands(oldName) + "\" object"},
       {'O', "Use &previous \"" + DoubleAmpersands(answer) + "\" object"},
       {'C', "&Cancel merger"}});
  return key == 0 ? 'C' : key;
}

}  // namespace

std::string TRegistry::StoredNameForMember(std::int32_t n, const std::string& utf8) {
  const bool textKind = kind_ == rkText || kind_ == rkComment || kind_ == rkTranslation;
  if (!textKind || GetMemberFormat(n) != mfAnsiText) return utf8;
  if (LettersBeyondCodePage(utf8).empty()) return Utf8ToCp1252(utf8);
  // The code page cannot hold it: the member becomes a UTF-8 one, so that it reads back.
  SetMemberFormat(n, mfUtf8Text);
  return utf8;
}

bool TRegistry::AskRenameMember(std::int32_t n, bool systemDialog) {
  try {
    if (n <= 0 || AccessMode() != amFull) return false;
    std::int32_t member = n;
    // The name is asked and compared as UTF-8, and stored in the member's own form.
    const std::string oldName = WideToUtf8(GetMemberText(member));
    const std::string registryName = CapitalizeFirst(baseName_);
    std::string proposed = oldName;
    for (;;) {
      const bool answered =
          systemDialog ? MessageBoxes().InputQuery(registryName + " registry", "New name:", proposed, TTextForm::Utf8)
                       : InputText("Name " + registryName + " registry member", "New member name:", proposed,
                                   TTextForm::Utf8);
      if (!answered) return false;
      std::string answer = TrimMemberName(proposed);
      if (answer == oldName) return false;
      char choice = 'C';
      std::int32_t other = 0;
      if (kind_ != rkTranslation) {
        SetRenaming(true);
        const bool found = FindMember(answer, other);
        SetRenaming(false);
        if (found && other != member) choice = AskNameConflict(oldName, answer);
      }
      if (choice == 'Q') return false;
      if (choice == 'N') {
        proposed = answer;
        continue;
      }
      if (choice == 'M') {
        const char merge = AskMergeChoice(oldName, answer);
        if (merge == 'O') return RedirectMember(member, other) != 0;
        if (merge == 'N') {
          RedirectMember(other, member);
          return RenameMember(member, StoredNameForMember(member, answer), false) != 0;
        }
      }
      return RenameMember(member, StoredNameForMember(member, answer), true) != 0;
    }
  } catch (const std::exception& e) {
    ReportException("Cannot rename registry member", &e);
    return false;
  }
}

// ---- Merging -------------------------------------------------------------------------------------

std::int32_t TRegistry::RedirectMember(std::int32_t from, std::int32_t to) {
  if (AccessMode() != amFull || !hasFiles_) return 0;
  if (from < 1 || from > memberCount_ || to < 1 || to > memberCount_) return 0;
  TFilesBracket files(*this);
  TSubsetBracket mainIndex(*this, 0);
  const std::int32_t given = to;
  try {
    if (!current_) throw std::runtime_error("No main index");
    bool invalid = false;
    ResolveRedirection(to, 0, invalid);
    if (invalid) return 0;
    // A member merged into itself (directly or at the end of the target's chain) would
    // lose its record and point at itself: nothing is done.
    if (to == from) return 0;
    TRegistryMember source = ReadMember(from);
    // The name is read from the member's own entry, whatever its redirection says.
    const std::string name = source.TextPos != 0 ? ExtractTextFromFile(reg_, source.TextPos, source.TextLen) : "";
    std::int32_t index = 0;
    bool found = !name.empty() && SearchSubset(name, index);
    if (!found || current_->GetItem(index) != from) {
      // Another member of the same name stands there, or a damaged chain hid the name
      // from the search: the merged member's own entry.
      index = current_->Locate(from, subsetSizes_[0]);
      found = index > 0;
    }
    if (!found) ReportError("Merged name not found in registry index: " + OneLineText(name));
    TRegistryMember target = ReadMember(to);
    // The merged member's record is cleared: its object goes with its slot, whatever
    // users it had (they now reach the surviving member), so no marker is left behind.
    TRegistryMember dropped = source;
    dropped.UseCount = 0;
    DeleteMemberObject(from, dropped);
    target.FirstUser = MergeUserLists(target.FirstUser, source.FirstUser);
    const std::int64_t uses = std::int64_t{target.UseCount} + source.UseCount;
    if (uses > std::numeric_limits<std::int32_t>::max()) throw std::overflow_error("Use count overflow");
    target.UseCount = static_cast<std::int32_t>(uses);
    WriteMember(to, target);
    TRegistryMember merged;
    ClearMemberRecord(merged);
    merged.Redirected = rdMerged;
    merged.RedirectTo = to;
    WriteMember(from, merged);
    if (found) {
      current_->DeleteItem(index);
      subsetSizes_[0] = current_->Count();
    }
    return to;
  } catch (const std::exception& e) {
    ReportException("Cannot redirect registry member from #" + Num(from) + " to #" + Num(given), &e);
    return 0;
  }
}

// ---- Replacing -----------------------------------------------------------------------------------

int TRegistry::ReplaceInMember(std::int32_t n, const std::u16string& text, std::uint16_t options,
                               const std::u16string& replacement, const std::u16string& search) {
  try {
    std::u16string changed = text;
    const int count = WideReplaceAllEx(changed, search, replacement, options);
    if (count > 0) {
      // A text the Windows code page cannot hold is stored in its UTF-8 form.
      const std::string narrow = WideToCp1252(changed);
      RenameMember(n, Cp1252ToWide(narrow) == changed ? narrow : WideToUtf8(changed), true);
      // Members of the text registry's class carry documents: an RTF member's document and
      // an HTML member's file get the same replacement.
      if (kind_ == rkText || kind_ == rkComment) {
        try {
          ReplaceInMemberDocument(*this, n, search, replacement, options);
        } catch (const std::exception& e) {
          ReportException("Error on text registry replace", &e);
        }
      }
    }
    return count;
  } catch (const std::exception& e) {
    ReportException("Error replacing member text", &e);
    return 0;
  }
}

// ---- Text output ---------------------------------------------------------------------------------

void TRegistry::WriteTextEntry(std::string& out, std::int32_t n, std::int32_t& count) {
  ++count;
  std::int32_t member = n;
  out += "***** #" + Num(count) + " Text (Pos=" + Num(n) + ")\r\n";
  // Every letter as it reads, in UTF-8: the code page would turn Czech, Greek or Cyrillic
  // letters into "?", and the text import would then store the "?" over the member.
  out += WideToUtf8(GetMemberText(member)) + "\r\n";
  out += std::string(21, '*') + "\r\n\r\n";
}

bool TRegistry::WriteTextFile(const std::string& path, bool partners, std::uint8_t mode) {
  TFilesBracket files(*this);
  try {
    // The partner texts: translations of the text registry's members, transcriptions
    // from the phonetic pair.
    TRegistry* texts = nullptr;
    TTwinRegistries* pair = nullptr;
    if (partners && (kind_ == rkText || kind_ == rkTranslation)) texts = RegistryHost().GetRegistry(rkText);
    if (partners && kind_ == rkPhoneticSource)
      if (auto* own = dynamic_cast<TOneTwinRegistry*>(this)) pair = own->Pair();
    if (partners && kind_ == rkLexicon)
      if (auto* source = dynamic_cast<TOneTwinRegistry*>(RegistryHost().GetRegistry(rkPhoneticSource)))
        pair = source->Pair();
    const int k = currentSubset_ <= 5 ? currentSubset_ : 0;
    const std::int32_t size = subsetSizes_[static_cast<std::size_t>(k)];
    TScopedProgress progress("Writing to: " + path, size);
    progress.Box().ShowCount("Exported", 0);
    // The members' own texts are UTF-8, and the file says so with the byte order mark at
    // its start; the partner entries keep the form the translation import reads.
    std::string out = partners ? std::string() : std::string("\xEF\xBB\xBF");
    std::int32_t count = 0;
    bool cancelled = false;
    for (std::int32_t i = 1; i <= size; ++i) {
      if (i % 8 == 0) {
        progress.Box().ShowDone(i);
        progress.Box().ShowCount("Exported", count);
        if (progress.Box().Break()) {
          cancelled = true;
          break;
        }
      }
      const std::int32_t m = GetSubsetMember(i);
      if (m == 0 || IsDeleted(m)) continue;
      if (!partners) {
        WriteTextEntry(out, m, count);
      } else if (texts != nullptr) {
        int counter = count;
        WriteTranslationEntry(out, *texts, m, 0, counter, mode);
        count = counter;
      } else if (pair != nullptr) {
        int counter = count;
        WriteTranscriptionEntry(out, *this, *pair, m, counter, mode);
        count = counter;
      }
    }
    if (!WriteStringToTextFile(path, out)) throw std::runtime_error("Cannot write " + path);
    return !cancelled;
  } catch (const std::exception& e) {
    ReportException("Cannot output " + baseName_ + " registry text file", &e);
    return false;
  }
}

}  // namespace qv
