// Adding members (by text, at an index of the main index, as empty placeholders),
// reusing the records of deleted members, deleting members, and writing and blanking
// their name-pool entries.
#include <algorithm>
#include <climits>
#include <stdexcept>

#include "foundation/access_mode.h"
#include "foundation/cp1252.h"
#include "foundation/damage_reports.h"
#include "foundation/random_source.h"
#include "foundation/reporting.h"
#include "foundation/strings.h"
#include "foundation/system_info.h"
#include "registries/registry.h"
#include "registries/registry_internal.h"
#include "registries/registry_kinds.h"

namespace qv {

using registry_detail::Num;
using registry_detail::TFilesBracket;
using registry_detail::TScopedProgress;
using registry_detail::TSubsetBracket;

// ---- Adding ------------------------------------------------------------------------------------

std::int32_t TRegistry::AddText(const std::u16string& text) { return FindOrAddText(text, 0); }

std::int32_t TRegistry::FindOrAddText(const std::u16string& text, std::int32_t user) {
  if (text.empty()) return 0;
  if (currentSubset_ != 0) ReportError("SubsetNo<>0 at AddItem");
  TFilesBracket files(*this);
  try {
    // The text is searched in its UTF-8 form, which decodes to the text itself. Its
    // 8-bit form is not searched first: a text that the Windows code page cannot hold
    // turns into question marks there (and one whose code-page bytes happen to be valid
    // UTF-8 decodes to another text), and would find a member that holds those.
    const std::string utf8 = WideToUtf8(text);
    std::int32_t index = 1;
    if (SearchSubset(utf8, index)) return AddIndexUser(index, user);
    return AddItem(index, utf8, user);
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot add item " + WideToCp1252(text));
    return 0;
  }
}

std::int32_t TRegistry::AddNewText(const std::u16string& text) {
  if (text.empty()) return 0;
  TFilesBracket files(*this);
  try {
    const std::string utf8 = WideToUtf8(text);
    std::int32_t index = 1;
    SearchSubset(utf8, index);
    return AddItem(index, utf8, 0);
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot add item " + WideToCp1252(text));
    return 0;
  }
}

std::int32_t TRegistry::AddItem(std::int32_t index, const std::string& text, std::int32_t user) {
  if (currentSubset_ != 0) ReportError("SubsetNo<>0 at AddItem");
  // Below full access no name can be written into the pool: a member added there would
  // have no text and would share its pool position with the next one added.
  if (AccessMode() != amFull || !hasFiles_) return 0;
  std::int32_t m = 0;
  try {
    TFilesBracket files(*this);
    if (!filesOpen_ || !current_) ThrowFilesNotOpen();
    m = AllocateNewPosition();
    if (m <= 0) throw std::runtime_error("No position for a new member");
    current_->InsertBlock(index, 1);
    subsetSizes_[static_cast<std::size_t>(currentSubset_)] = current_->Count();
    if (memberCount_ < m) memberCount_ = m;
    current_->SetItem(index < 1 ? 1 : index, m);
    TRegistryMember record;
    ClearMemberRecord(record);
    // The name is written as UTF-8: the members of the registries whose format byte says
    // how their texts are written (texts, comments, translations) say so, so that letters
    // beyond ASCII read back as written.
    if (kind_ == rkText || kind_ == rkComment || kind_ == rkTranslation) record.Format = mfUtf8Text;
    record.TextPos = static_cast<std::int32_t>(reg_.Size()) + 1;
    WriteRegEntry(m, record, text);
    WriteMember(m, record);
    if (user != 0) AddMemberUser(m, user);
    // The new name is read while its record and entry are at hand, for the searches to come.
    ProbeName(m);
  } catch (const std::exception& e) {
    ReportException("Cannot add new registry member", &e);
    return 0;
  }
  if (kind_ == rkText && RegistrySwitches().FeedLexicon) {
    if (TLexiconRegistry* lexicon = FedLexicon()) {
      // The stored text is UTF-8 where valid (the words keep their accents), else 8-bit.
      RegistryHost().AddLexiconWords(*lexicon, Utf8ToWide(CleanRegText(text)), m);
    }
  }
  return m;
}

std::int32_t TRegistry::AddMemberWithSlot(const std::string& text, std::int32_t slot) {
  TFilesBracket files(*this);
  try {
    std::int32_t m = AddText(Utf8ToWide(text));
    if (m != 0) {
      TRegistryMember record = ReadMember(m);
      record.Slot = slot;
      WriteMember(m, record);
    }
    return m;
  } catch (const std::exception& e) {
    ReportException("Cannot add new item object", &e);
    return 0;
  }
}

std::int32_t TRegistry::AllocateNewPosition() {
  try {
    TFilesBracket files(*this);
    const auto count = static_cast<std::int32_t>(mem_.RecordCount<TRegistryMember>());
    if (count == 0) return 1;
    if (rebuilding_) return count + 1;
    // Without a free record every try would miss: the result is the same at once.
    if (FreeRecords() == 0) return count + 1;
    for (int attempt = 0; attempt < 10; ++attempt) {
      const auto i =
          static_cast<std::int32_t>(RoundHalfEven(RandomSource().RandomReal() * static_cast<double>(count - 1))) + 1;
      const TRegistryMember record = ReadMember(i);
      if (IsReusableMemberRecord(record)) return i;
    }
    return count + 1;
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot allocate new registry position");
    return 0;
  }
}

void TRegistry::AddEmptyMember() {
  TFilesBracket files(*this);
  try {
    TRegistryMember record;
    ClearMemberRecord(record);
    WriteMember(static_cast<std::int32_t>(mem_.RecordCount<TRegistryMember>()) + 1, record);
    memberCount_ = static_cast<std::int32_t>(mem_.RecordCount<TRegistryMember>());
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot add empty registry member");
  }
}

bool TRegistry::FillOut(std::int32_t n) {
  if (memberCount_ >= n) return true;
  try {
    SetHourglassCursor();
    TFilesBracket files(*this);
    if (!filesOpen_) ThrowFilesNotOpen();
    const std::int32_t missing = n - memberCount_;
    std::unique_ptr<TScopedProgress> progress;
    if (missing > 50) progress = std::make_unique<TScopedProgress>("Filling out the registry", missing);
    std::int32_t added = 0;
    while (memberCount_ < n) {
      const std::int32_t before = memberCount_;
      AddEmptyMember();
      if (memberCount_ == before) break;  // reported by AddEmptyMember
      if (progress && ++added % 10 == 0) progress->Box().ShowDone(added);
    }
    return memberCount_ == n;
  } catch (const TFaultAlreadySaid&) {
    return false;
  } catch (const std::exception&) {
    ReportError("Cannot fill out translation registry up to position " + Num(n));
    return false;
  }
}

// ---- Deleting -----------------------------------------------------------------------------------

void TRegistry::DeleteMember(std::int32_t n, bool ask) {
  if (AccessMode() != amFull) return;
  if (CheckPosition(n)) return;
  if (kind_ == rkCategory && subsetSizes_[0] == 1) {
    ReportError("Cannot delete the default category");
    return;
  }
  TSubsetBracket mainIndex(*this, 0);
  EraseMember(n, ask);
}

void TRegistry::EraseMember(std::int32_t n, bool ask) {
  if (AccessMode() != amFull) return;
  TFilesBracket files(*this);
  try {
    TRegistryMember record = ReadMember(n);
    if (record.Redirected != 0) {
      // The member stands for another one: its text is the target's, and erasing it by
      // that text would take the target out of the index. Nothing is deleted.
      std::int32_t target = n;
      ResolveRedirection(target, 0);
      ReportError("Deleted member position mismatch:\r\n   Original position: " + Num(n) +
                  "\r\n   Deleted position: " + Num(target));
      return;
    }
    std::int32_t member = n;
    const std::string text = GetMemberRawText(member);
    int answer = idYes;
    if (kind_ != rkLexicon && ask && record.UseCount > 0) {
      std::int32_t shown = n;
      answer = AskYesNo("Deleted member has " + Num(record.UseCount) + " user(s)\r\nMember=" +
                        GetMemberShortText(shown) + "\r\nDelete anyway?");
    }
    if (answer == idYes && !DeleteMemberObject(n, record)) answer = idNo;
    if (answer != idYes) return;
    if (!current_) throw std::runtime_error("No current subset");
    const int index = current_->Locate(n, subsetSizes_[static_cast<std::size_t>(currentSubset_)]);
    if (index > 0) {
      current_->DeleteItem(index);
      subsetSizes_[static_cast<std::size_t>(currentSubset_)] = current_->Count();
    } else {
      ReportError("Cannot find deleted member in the registry index: " + DescribeMember(n));
    }
    if (record.UseCount == 0) record.Slot = 0;
    if (!text.empty()) BlankRegEntry(record.TextPos, static_cast<std::int32_t>(text.size()));
    record.TextPos = 0;
    record.Format = 0;
    record.SlotData = 0;
    WriteMember(n, record);
    if (kind_ == rkText) {
      DeleteTranslationOf(n);
      auto* texts = dynamic_cast<TTextRegistry*>(this);
      if (texts && RegistrySwitches().FeedLexicon && FedLexicon()) {
        RegistryHost().RemoveLexiconWords(*texts, Utf8ToWide(text), n);
      }
    }
  } catch (const std::exception&) {
    ReportRegistryError(*this, "Cannot delete registry member #" + Num(n));
  }
}

void TRegistry::DeleteTranslationOf(std::int32_t n) {
  TRegistry* translations = RegistryHost().GetRegistry(rkTranslation);
  if (!translations || translations == this) return;
  if (n > translations->GetMemberCount() || translations->IsDeleted(n)) return;
  translations->DeleteMember(n, false);
}

bool TRegistry::DeleteMemberObject(std::int32_t n, TRegistryMember& record) {
  if (!KindHasFiles()) return true;
  if (kind_ == rkText && record.Format != mfHtml) {
    record.Slot = 0;
    return true;
  }
  return RegistryHost().DropMemberFile(*this, n, record);
}

// ---- Name pool entries ----------------------------------------------------------------------------

void TRegistry::WriteRegEntry(std::int32_t n, TRegistryMember& record, const std::string& text) {
  if (AccessMode() != amFull) return;
  const std::string entry = BuildRegEntry(CleanRegText(text), n);
  names_.Forget(n);
  WriteRegBytes(record.TextPos, entry);
  record.TextLen = static_cast<std::int32_t>(entry.size());
}

void TRegistry::WriteRegBytes(std::int32_t position, const std::string& bytes) {
  if (AccessMode() != amFull) return;
  // Entries are overwritten or appended: a position beyond the end (read from a damaged
  // record) would grow the pool by a gap.
  if (position < 1 || static_cast<std::size_t>(position - 1) > reg_.Size())
    throw std::out_of_range("Pool position " + Num(position));
  // Bytes written over the pool (not appended) may belong to any member's entry.
  if (static_cast<std::size_t>(position - 1) < reg_.Size()) names_.Clear();
  reg_.Write(static_cast<std::size_t>(position - 1), bytes);
}

bool TRegistry::EntryInPool(std::int32_t position, std::int32_t entryLength) const {
  return position >= 1 && entryLength > 0 &&
         std::int64_t{position} - 1 + entryLength <= static_cast<std::int64_t>(reg_.Size());
}

void TRegistry::BlankRegEntry(std::int32_t position, std::int32_t textLength) {
  if (position == 0 || textLength <= 0 || AccessMode() != amFull) return;
  // The position and length come from a member record on disk: only the part of the
  // entry that lies inside the pool is blanked, so a damaged record never grows the file.
  if (position < 1 || static_cast<std::size_t>(position - 1) >= reg_.Size()) return;
  const std::size_t available = reg_.Size() - static_cast<std::size_t>(position - 1);
  const std::size_t length = std::min(static_cast<std::size_t>(textLength) + kRegEntryOverhead, available);
  WriteRegBytes(position, std::string(length, '\2'));
}

}  // namespace qv
