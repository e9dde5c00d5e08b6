// The registry window's work on its current subset.
#include "registries/member_commands.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_set>

#include "collection/database.h"
#include "collection/filespace.h"
#include "collection/learning_queues.h"
#include "foundation/cp1252.h"
#include "foundation/dates.h"
#include "foundation/file_ops.h"
#include "foundation/message_boxes.h"
#include "foundation/queue.h"
#include "foundation/report_file.h"
#include "foundation/reporting.h"
#include "foundation/text_search.h"
#include "registries/element_names.h"
#include "registries/member_files.h"
#include "registries/registry.h"
#include "registries/registry_internal.h"
#include "registries/registry_kinds.h"
#include "foundation/store_journal.h"

namespace qv {

using registry_detail::Num;
using registry_detail::TFilesBracket;
using registry_detail::TScopedProgress;

namespace {

// Carries out searching, replacing, selecting, sorting, deleting and reporting over a registry's
// members. Most loops walk positions from 1 in the current subset and turn each into a member
// number with GetSubsetMember, so positions and member numbers must not be mixed up. Sorting,
// deletion and statistics look at the whole registry instead. Selections and sort results are left
// in files, a subset file or the sort result file, for later use. Long loops poll a progress box,
// and what a cancel keeps differs from one command to the next. The last functions turn typed text
// into values within limits.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Subset numbers above 5 are treated as 0, the main subset.
int CurrentSubset(TRegistry& registry) { return registry.CurrentSubsetNo() <= 5 ? registry.CurrentSubsetNo() : 0; }

std::int32_t CurrentSize(TRegistry& registry) { return registry.SubsetSize(CurrentSubset(registry)); }

// The lookup works on a copy, so the caller's member number stays as it was.
std::string RawText(TRegistry& registry, std::int32_t member) {
  std::int32_t m = member;
  return registry.GetMemberRawText(m);
}

}  // namespace

std::string RegistryTitle(TRegistryKind kind) {
  switch (kind) {
    case rkText: return "Text Registry";
    case rkFont: return "Font Registry";
    case rkLexicon: return "Lexicon";
    case rkImage: return "Image registry";
    case rkSound: return "Sound registry";
    case rkVideo: return "Video registry";
    case rkScript: return "Script registry";
    case rkStyle: return "Stylesheet registry";
    case rkBinary: return "Binary registry";
    case rkTemplate: return "Template registry";
    case rkTranslation: return "Translation registry";
    case rkPhoneticSource:
    case rkPhoneticTranscription: return "Phonetic Transcription for " + RegistryHost().PhoneticSetting();
    case rkComment: return "Comments registry";
    case rkOLE: return "OLE Registry";
    case rkCategory: return "Category registry";
    case rkTasklist: return "Tasklist registry";
    default: return "Registry";
  }
}

std::string RegistryCaption(TRegistry& registry, const std::string& lexiconTitle) {
  std::string caption = registry.Kind() == rkLexicon ? lexiconTitle : RegistryTitle(registry.Kind());
  if (registry.Kind() == rkTranslation) {
    const TRegistry* texts = RegistryHost().GetRegistry(rkText);
    const double whole = texts ? texts->SubsetSize(0) : 0;
    // The share compares main subsets whatever subset is shown, and is 0 when there are no texts.
    // With 50 translations for 200 texts the caption gets " (25%)".
    const double percent = whole > 0 ? 100.0 * registry.SubsetSize(0) / whole : 0;
    caption += " (" + FormatFloat("0.##", percent) + "%)";
  }
  const int k = CurrentSubset(registry);
  if (k != 0) caption += " Subset " + Num(k);
  // A translated interface shows the count alone (the word would stay English).
  caption += " (" + Num(registry.SubsetSize(k)) + (UsesTranslatedInterface() ? "" : " members") + ")";
  return caption;
}

// ---- Finding -------------------------------------------------------------------------------------

std::int32_t FindNextMember(TRegistry& registry, const std::string& utf8Text, TFindOptions options,
                            std::int32_t start, bool quiet) {
  // The result is a position in the current subset, not a member number, and 0 stands for not
  // found, cancelled or failed. The member at start is itself left out: from 10 the search goes on
  // at 11, or at 9 when going up, so 0 as start takes in the first member.
  if (utf8Text.empty()) return 0;
  try {
    TFilesBracket files(registry);
    const std::int32_t size = CurrentSize(registry);
    const bool down = (options & frDown) != 0;
    const int step = down ? 1 : -1;
    const std::int64_t total = down ? size - start : start - 1;
    std::unique_ptr<TScopedProgress> progress;
    // Texts without the search text in any letter case are passed over quickly.
    const std::string folded = FoldSearchText(utf8Text);
    const TFoldedSearch quick(utf8Text);
    std::string text;
    for (std::int32_t i = start + step; i >= 1 && i <= size; i += step) {
      // Records and texts lie scattered in name order: they are fetched a few members ahead.
      if (const std::int32_t ahead = i + 16 * step; ahead >= 1 && ahead <= size)
        registry.PrefetchMemberText(registry.GetSubsetMember(ahead), 0);
      // The second fetch stage comes eight steps after the first for the same member, so the two
      // stages are spread over the walk.
      if (const std::int32_t ahead = i + 8 * step; ahead >= 1 && ahead <= size)
        registry.PrefetchMemberText(registry.GetSubsetMember(ahead), 1);
      const std::int32_t member = registry.GetSubsetMember(i);
      if (member != 0) {
        // The stored bytes are looked at in place; only a member that may hold the text
        // (or whose bytes cannot be had so) is read and searched in full.
        std::string_view bytes;
        const bool inPlace = registry.MemberTextView(member, bytes);
        // MayContain may let through members without the text, but a false answer is taken as
        // final. FindStringInText decides in the end, with the caller's options.
        if (!inPlace || quick.MayContain(bytes)) {
          text = RawText(registry, member);
          if (MayContainFolded(text, folded) && FindStringInText(utf8Text, text, options) > 0) return i;
        }
      }
      if ((i - start) % 40 == 0) {
        // The box is made at the 40th step, so a short search shows none.
        if (!progress) progress = std::make_unique<TScopedProgress>("Searching for " + Quoted(utf8Text), total);
        progress->Box().ShowDone(std::abs(i - start));
        // A cancel returns at once, without the "Text not found" warning.
        if (progress->Box().Break()) return 0;
      }
    }
    if (!quiet) ReportWarning("Text not found\r\n" + Quoted(utf8Text));
  } catch (const std::exception& e) {
    ReportException("Error scanning registry for " + Quoted(utf8Text), &e);
  }
  return 0;
}

int ReplaceInOneMember(TRegistry& registry, std::int32_t member, const std::u16string& find,
                       const std::u16string& replacement, TFindOptions options) {
  TStoreOperation operation;
  if (member == 0 || find.empty()) return 0;
  try {
    std::int32_t m = member;
    // The same m goes to both calls, so the text read and the text replaced belong to one member.
    const std::u16string text = registry.GetMemberText(m);
    return registry.ReplaceInMember(m, text, options, replacement, find);
  } catch (const std::exception& e) {
    ReportException("Cannot replace text " + Quoted(WideToUtf8(find)), &e);
    return 0;
  }
}

int ReplaceInAllMembers(TRegistry& registry, const std::u16string& find, const std::u16string& replacement,
                        TFindOptions options, std::int32_t start) {
  const std::string shown = WideToUtf8(find);
  if (find.empty()) return 0;
  int count = 0;
  // Each member is replaced in once: a member that a rename moved further along is passed
  // over when it is met again, so that a replacement holding the text ("cress" by
  // "watercress") is never replaced in again.
  std::unordered_set<std::int32_t> replacedMembers;
  try {
    TFilesBracket files(registry);
    const bool down = (options & frDown) != 0;
    const int step = down ? 1 : -1;
    const std::int32_t size = CurrentSize(registry);
    TScopedProgress progress("Replacing " + Quoted(shown) + " with " + Quoted(WideToUtf8(replacement)),
                             down ? size - start + 1 : start);
    // Unlike FindNextMember, this walk includes the start position, and a start below 1 is taken
    // as 1.
    std::int32_t i = std::max<std::int32_t>(start, 1);
    int examined = 0;
    // The size is asked for again on each turn, because replacements can change the subset while
    // it is being walked.
    while (i >= 1 && i <= CurrentSize(registry)) {
      const std::int32_t member = registry.GetSubsetMember(i);
      int replaced = 0;
      // The set also makes the loop end. After a replacement the index stays put; if the same
      // member still stands there, it is skipped, nothing is replaced and the index moves on.
      if (member != 0 && !replacedMembers.contains(member) &&
          FindStringInText(shown, RawText(registry, member), options) > 0) {
        replaced = ReplaceInOneMember(registry, member, find, replacement, options);
        if (replaced > 0) replacedMembers.insert(member);
      }
      count += replaced;
      // Examined members are counted when nothing was replaced, so the box is refreshed after each
      // replacement and at every 40th member without one.
      if (replaced > 0 || ++examined % 40 == 0) {
        progress.Box().ShowDone(std::abs(i - start));
        progress.Box().ShowCount("Replaced:", count);
        if (progress.Box().Break()) break;
      }
      // A renamed member may have moved: the index that it left is examined again.
      if (replaced == 0) i += step;
    }
  } catch (const std::exception&) {
    ReportError("Error replacing " + Quoted(shown));
  }
  if (count > 0)
    MessageBoxes().MsgDialogInformation(Num(count) + " substitution" + (count > 1 ? "s" : "") + " done");
  else
    ReportWarning("Text not found\r\n" + Quoted(shown));
  return count;
}

// The divisor grows with the length of the text and stops at 400. For 4 characters it is 4^2.5 + 1
// = 33, so with a total of 3300 the answer is true from a current count of 100 up; from 11
// characters on, one in 400 is enough.
bool FindAllScansPool(std::int32_t total, std::int32_t current, std::size_t textLength) {
  const double d = std::min(SafePower(static_cast<double>(textLength), 2.5) + 1.0, 400.0);
  return static_cast<double>(current) >= static_cast<double>(total) / d;
}

std::int32_t SelectContaining(TRegistry& registry, const std::string& utf8Text, TFindOptions options, int k) {
  TStoreOperation operation;
  if (utf8Text.empty()) return 0;
  try {
    TFilesBracket files(registry);
    const std::int32_t size = CurrentSize(registry);
    std::unique_ptr<TScopedProgress> progress;
    std::vector<std::pair<std::int32_t, std::int32_t>> found;  // main-subset index, member
    const int current = CurrentSubset(registry);
    for (std::int32_t i = 1; i <= size; ++i) {
      const std::int32_t member = registry.GetSubsetMember(i);
      if (member != 0 && FindStringInText(utf8Text, RawText(registry, member), options) > 0) {
        // The position in the main subset is needed for sorting, so subset 0 is made current for
        // one lookup and the former subset is put back before the next GetSubsetMember.
        registry.SetSubset(0);
        const std::int32_t index = registry.GetSubsetIndex(member);
        registry.SetSubset(current);
        if (index == 0) ReportError("Cannot process " + registry.DescribeMember(member));
        else found.emplace_back(index, member);
      }
      if (i % 15 == 0) {
        if (!progress) progress = std::make_unique<TScopedProgress>("Selecting " + Quoted(utf8Text), size);
        progress->Box().ShowDone(i);
        progress->Box().ShowCount("Found:", static_cast<std::int64_t>(found.size()));
        // A cancel keeps the members found so far, and they are still saved as the subset.
        if (progress->Box().Break()) break;
      }
    }
    // With no match the function leaves before subset k is touched, so its old contents remain.
    if (found.empty()) {
      ReportWarning("Text not found\r\n" + Quoted(utf8Text));
      return 0;
    }
    // Pairs sort by their first part, so the new subset follows the order of the main subset even
    // when the search ran in another one.
    std::sort(found.begin(), found.end());
    TQueue result;
    for (const auto& entry : found) result.AddElement(entry.second, true);
    registry.FreeSubset(k);
    result.SaveToFile(registry.SubsetFileName(k));
    return static_cast<std::int32_t>(found.size());
  } catch (const std::exception& e) {
    ReportException("Error searching registry for " + Quoted(utf8Text), &e);
    return 0;
  }
}

std::int32_t ExtractCheckedMembers(TRegistry& registry, const std::vector<std::uint8_t>& checked, int k) {
  TStoreOperation operation;
  TQueue result;
  const std::int32_t size = CurrentSize(registry);
  for (std::int32_t i = 1; i <= size; ++i) {
    const std::int32_t member = registry.GetSubsetMember(i);
    // The flags are indexed by member number, not by position. A member beyond the end of the
    // vector counts as unchecked.
    if (member > 0 && static_cast<std::size_t>(member) < checked.size() && checked[static_cast<std::size_t>(member)])
      result.AddElement(member, true);
  }
  registry.FreeSubset(k);
  // The empty file stays when nothing was checked (replaced in place, as the store's files
  // are: a link where it stands is replaced, never written through).
  std::string failure;
  if (result.Count() == 0) ReplaceWholeFile(registry.SubsetFileName(k), std::string(), failure);
  else result.SaveToFile(registry.SubsetFileName(k));
  return result.Count();
}

// ---- Sorting --------------------------------------------------------------------------------------

std::string SortResultFile(TRegistry& registry) { return RegistryFolder(registry) + ".SRT"; }

// Gives the number to sort by in the given mode. For kinds other than image, sound and video, the
// priority mode gives the same top value to all members, so it does not tell them apart.
std::int32_t MemberSortKey(TDatabase& db, TRegistry& registry, std::int32_t member, int mode) {
  constexpr std::int32_t kTop = 2147483647;
  auto fileSize = [&](std::int64_t& size) {
    std::int32_t m = member;
    std::string path;
    if (GetMemberFile(db, registry, m, stSearch, path, false) != 0) return false;
    std::error_code ec;
    // This form of file_size reports failure through ec instead of throwing, so a file that cannot
    // be measured just makes the helper return false.
    size = static_cast<std::int64_t>(std::filesystem::file_size(path, ec));
    return !ec;
  };
  if (mode == smFrequency) return registry.GetReferenceCount(member);
  if (mode == smFileSize) {
    try {
      std::int64_t size = 0;
      // Sizes beyond the 32-bit range are cut to the top value, so a 3 GB file gives 2147483647.
      // An unknown size gives 0.
      return fileSize(size) ? static_cast<std::int32_t>(std::min<std::int64_t>(size, kTop)) : 0;
    } catch (const std::exception& e) {
      ReportException("Cannot get member file size for " + registry.DescribeMember(member), &e);
      return 0;
    }
  }
  const TRegistryKind kind = registry.Kind();
  if (kind != rkImage && kind != rkSound && kind != rkVideo) return kTop;
  const std::int32_t uses = registry.GetReferenceCount(member);
  const std::int32_t limit = TRegistry::MaxUsers();
  if (uses > limit) return kTop;
  // The key range is divided into one band per use count, each f wide. If the limit were 1000, f
  // would be 2147483 and a member with 3 uses would start at 4294966. The test above keeps the
  // multiplication within 32 bits.
  const std::int32_t f = kTop / limit;
  std::int32_t key = (uses - 1) * f;
  try {
    TQueue users;
    registry.GetNoOfUser(member, users, false);
    double average = 0;
    for (int i = 1; i <= users.Count(); ++i) average += db.GetOrdinal(users.GetElement(i));
    if (users.Count() > 0) average /= users.Count();
    // The mean ordinal of the users is scaled by a million and held between 0.0001 and 1, so a
    // member without users gets 0.0001.
    average = std::clamp(average / 1000000.0, 0.0001, 1.0);
    std::int64_t bytes = 0;
    // Files of 400000 bytes or more count as full size, and so does a file whose size is unknown.
    const double size = fileSize(bytes) ? std::min(1.0, static_cast<double>(bytes) / 400000.0) : 1.0;
    // Larger files and higher ordinals give a lower key inside the band. With 200000 bytes and a
    // mean ordinal of 500000 both factors are 0.5, which adds 0.75 of f. The added part is never
    // more than f, so use count weighs first.
    key += static_cast<std::int32_t>(std::lround((1 - size * average) * f));
  } catch (const std::exception& e) {
    // After a failure the key stays at the start of its band, so the member is still sorted by its
    // use count.
    ReportException("Cannot get member priority for " + registry.DescribeMember(member), &e);
  }
  return key;
}

// Writes the sorted member numbers to SortResultFile and does not reorder the registry here. A
// cancel or an error gives false.
bool SortRegistry(TDatabase& db, TRegistry& registry, int mode) {
  TStoreOperation operation;
  static const char* const kWhat[] = {"member use frequency", "member priority", "member file size"};
  try {
    TFilesBracket files(registry);
    registry.SetSubset(0);
    const std::int32_t count = registry.GetMemberCount();
    // The total is a fifth larger than the member count, which leaves part of the bar for the sort
    // itself: with 1000 members the loop ends at 1000 of 1200.
    TScopedProgress progress(std::string("Sorting registry for ") + kWhat[std::clamp(mode, 0, 2)],
                             std::lround(count * 1.2));
    registry.SaveAllSubsets();
    TQueue members;
    TQueue keys;
    // A priority key takes a user list and a file lookup per member, so the box is polled more
    // often in that mode.
    const int every = mode == smPriority ? 5 : 30;
    for (std::int32_t i = 1; i <= count; ++i) {
      if (i % every == 0) {
        progress.Box().ShowDone(i);
        // A cancel leaves before the result file is written, so an earlier result stays; the
        // current subset has already become 0.
        if (progress.Box().Break()) return false;
      }
      // One read of the record tells a deleted member and, for frequency, the key.
      TRegistryMember record;
      if (!registry.GetMemberRecord(i, record) || record.TextPos == 0) continue;
      // The two queues grow together, so the same place in both belongs to one member. Skipping a
      // deleted member must skip both.
      members.AddElement(i, true);
      keys.AddElement(mode == smFrequency ? record.UseCount : MemberSortKey(db, registry, i, mode), true);
    }
    progress.Box().ShowText("Sorting");
    members.SortQueue(keys);
    const std::string file = SortResultFile(registry);
    std::string failure;
    if (members.Count() == 0) ReplaceWholeFile(file, std::string(), failure);
    else members.SaveToFile(file);
    return true;
  } catch (const std::exception&) {
    ReportError("Error sorting registry");
    return false;
  }
}

// ---- Single members -----------------------------------------------------------------------------

std::int32_t RandomPick(TRegistry& registry, std::int32_t currentIndex, const std::function<double()>& draw) {
  try {
    const std::int32_t size = CurrentSize(registry);
    // With fewer than two members there is no other one to jump to.
    if (size < 2) return 0;
    TFilesBracket files(registry);
    const std::int32_t current = currentIndex > 0 ? registry.GetSubsetMember(currentIndex) : 0;
    // The tries are bounded because a subset may hold nothing but deleted members besides the
    // current one; 0 is then the answer.
    for (int tries = 0; tries < 80; ++tries) {
      // A draw of 0.37 from 10 members gives position 4. The minimum covers a draw of exactly 1,
      // which would give 11.
      const std::int32_t index = std::min<std::int32_t>(size, static_cast<std::int32_t>(draw() * size) + 1);
      const std::int32_t member = registry.GetSubsetMember(index);
      if (member != 0 && member != current && !registry.IsDeleted(member)) return index;
    }
  } catch (const std::exception& e) {
    ReportException("Error changing registry member", &e);
  }
  return 0;
}

int DeleteUnusedMembers(TRegistry& registry, const std::string& reportFile) {
  TStoreOperation operation;
  int deleted = 0;
  try {
    // If the report cannot be opened, the deletion goes on without one.
    const bool opened = OpenReportFile(reportFile, true);
    {
      // The inner block ends the bracket and the progress box before the closing lines of the
      // report are written.
      TFilesBracket files(registry);
      const std::int32_t count = registry.GetMemberCount();
      TScopedProgress progress("Deleting unused members", count);
      bool all = false;
      for (std::int32_t i = 1; i <= count; ++i) {
        if (i % 100 == 0) {
          progress.Box().ShowDone(i);
          if (progress.Box().Break()) break;
        }
        if (registry.IsDeleted(i) || registry.GetReferenceCount(i) > 0) continue;
        // The description is taken before the deletion, since the report line needs it afterwards.
        const std::string description = registry.DescribeMember(i);
        if (!all) {
          const int answer = AskYesNoCancelAll("Delete?\r\n" + description);
          // Cancel ends the walk but keeps the deletions made so far; No passes over this member
          // alone.
          if (answer == idCancel) break;
          if (answer == idNo) continue;
          // Once All has been answered, the question is not asked again for the rest of the walk.
          all = answer == idAll;
        }
        registry.DeleteMember(i, false);
        ++deleted;
        if (opened) WriteReportLine("Deleting: " + description);
        progress.Box().ShowCount("Deleted", deleted);
      }
    }
    if (opened) {
      WriteReportLine("\r\nMEMBERS DELETED: " + Num(deleted));
      CloseReportFile(true);
    }
  } catch (const std::exception& e) {
    ReportException("Error deleting unused registry member", &e);
  }
  return deleted;
}

std::string Utf8CodesText(TRegistry& registry, std::int32_t member) {
  const std::string raw = RawText(registry, member);
  // The same bytes are read in two ways: as Windows characters, one per byte, and as UTF-8. A name
  // of the bytes 195 and 169 shows as "é" when decoded, while the code list has the two entries
  // "Ã=195" and "©=169".
  const std::u16string stored = ShortenString(Cp1252ToWide(raw), 90);
  const std::u16string decoded = ShortenString(Utf8ToWide(raw), 90);
  std::string codes;
  const std::string bytes = WideToCp1252(stored);
  // The unsigned type keeps codes above 127 from turning negative.
  for (unsigned char c : bytes) {
    // Blanks and control characters would be unreadable in the list, so words stand in for them.
    std::string shown = c == ' ' ? "Space" : c < 32 ? "Special" : std::string(1, static_cast<char>(c));
    codes += shown + "=" + Num(c) + " ";
  }
  while (!codes.empty() && codes.back() == ' ') codes.pop_back();
  return "Name: \"" + WideToCp1252(decoded) + "\"\r\nUTF-8 Name: \"" + bytes + "\"\r\n\r\nUTF-8 Codes:\r\n" + codes;
}

// ---- Size statistics ------------------------------------------------------------------------------

std::string SizeStatisticsReport(TDatabase& db, TRegistry& registry) {
  TRegistryStatistics s;
  // When the collection of figures does not complete, the report is still made and opens with a
  // notice.
  std::string out = CollectStatistics(db, registry, s) ? "" : "INCOMPLETE STATISTICS\r\n\r\n";
  const std::string next = "\r\n   ";
  // The zero test avoids a division by zero. Halves round away from zero: 10 bytes over 4 items
  // gives 3.
  auto average = [](std::uint64_t size, std::uint64_t n) { return n == 0 ? 0 : std::llround(double(size) / n); };
  std::uint64_t primaryCount = 0, secondaryCount = 0, linkCount = 0, textTotal = 0;
  for (int f = 0; f <= 9; ++f) {
    const std::uint32_t members = s.members[f];
    primaryCount += s.primaryFiles[f];
    secondaryCount += s.secondaryFiles[f];
    linkCount += s.linkTargets[f];
    textTotal += s.textLengths[f];
    // The sums above are taken before this test, so files of a format that gets no section of its
    // own still count in the totals.
    if (members == 0 || s.textLengths[f] == 0) continue;
    std::string name;
    RegistryFormatName(registry.Kind(), static_cast<std::uint8_t>(f), name);
    // A format without a real name is shown by its number.
    if (name == "-" || name == "none") name = Num(f);
    out += "FORMAT " + name + ":" + next;
    out += "Member count=" + Num(members) + next;
    out += "Total texts size=" + FormatByteSize(s.textLengths[f]) + " (avg. " +
           FormatByteSize(average(s.textLengths[f], members)) + ")" + next;
    out += "Primary storage files count=" + Num(s.primaryFiles[f]) + next;
    if (s.primaryFiles[f] != 0)
      out += "Primary storage files size=" + FormatByteSize(s.primarySizes[f]) + " (avg. " +
             FormatByteSize(average(s.primarySizes[f], members)) + ")" + next;
    out += "Secondary storage files count=" + Num(s.secondaryFiles[f]) + next;
    if (s.secondaryFiles[f] != 0)
      out += "Secondary storage files size=" + FormatByteSize(s.secondarySizes[f]) + " (avg. " +
             FormatByteSize(average(s.secondarySizes[f], s.secondaryFiles[f])) + ")" + next;
    out += "Linked files count=" + Num(s.linkTargets[f]) + next;
    if (s.linkTargets[f] != 0)
      out += "Linked files size=" + FormatByteSize(s.linkSizes[f]) + " (avg. " +
             FormatByteSize(average(s.linkSizes[f], s.linkTargets[f])) + ")" + next;
    // The first operand is widened so that the whole sum is made in 64 bits.
    const std::uint64_t files = std::uint64_t(s.primaryFiles[f]) + s.secondaryFiles[f] + s.linkTargets[f];
    if (files != 0) {
      const std::uint64_t size = std::uint64_t(s.primarySizes[f]) + s.secondarySizes[f] + s.linkSizes[f];
      out += "Total files count=" + Num(static_cast<long long>(files)) + next;
      out += "Total files size=" + FormatByteSize(size) + " (avg. " + FormatByteSize(average(size, members)) + ")" +
             next;
    }
    out += "\r\n";
  }
  out += "\r\nTOTALS:" + next;
  out += "Primary file count: " + Num(static_cast<long long>(primaryCount)) + next;
  if (primaryCount >= 2) out += "Primary file size: " + FormatByteSize(s.primarySize) + next;
  out += "Secondary file count: " + Num(static_cast<long long>(secondaryCount)) + next;
  if (secondaryCount != 0) out += "Secondary file size: " + FormatByteSize(s.secondarySize) + next;
  out += "Linked file count: " + Num(static_cast<long long>(linkCount)) + next;
  if (linkCount != 0) out += "Linked file size: " + FormatByteSize(s.linkSize) + next;
  // The HTML object sizes are listed for the text registry alone, and split into primary and
  // secondary when there are any.
  if (registry.Kind() == rkText) {
    const std::uint64_t html = std::uint64_t(s.primaryFoldersSize) + s.secondaryFoldersSize;
    out += "HTML objects size=" + FormatByteSize(html) + "\r\n";
    if (html != 0) {
      out += "Primary HTML objects size=" + FormatByteSize(s.primaryFoldersSize) + "\r\n";
      out += "Secondary HTML objects size=" + FormatByteSize(s.secondaryFoldersSize) + "\r\n";
    }
  }
  const std::uint64_t filesSize = std::uint64_t(s.primarySize) + s.secondarySize + s.linkSize;
  out += "\r\nTOTAL TEXTS SIZE: " + FormatByteSize(textTotal) + "\r\n";
  out += "TOTAL FILES: " + Num(static_cast<long long>(primaryCount + secondaryCount + linkCount)) + "\r\n";
  out += "TOTAL FILES SIZE: " + FormatByteSize(filesSize) + "\r\n";
  out += "TOTAL SIZE: " + FormatByteSize(filesSize + textTotal);
  return out;
}

}  // namespace qv

namespace qv {

// Zero and text that is no whole number both give 0, and other values are brought into 3 to 20:
// "1" and "-5" give 3, "50" gives 20. The clamp also makes the value fit the byte.
std::uint8_t CategoryForgettingIndex(const std::string& text) {
  const std::optional<std::int32_t> value = WholeNumberOf(text);
  if (!value || *value == 0) return 0;
  return static_cast<std::uint8_t>(std::clamp<std::int32_t>(*value, 3, 20));
}

// Text that is no number gives no value, which lets the caller tell it from a typed 0. "-5" gives
// 0 and "2000000" gives 1000000.
std::optional<double> CategoryOrdinal(const std::string& text) {
  const std::optional<double> value = NumberOf(text);
  if (!value) return std::nullopt;
  return std::clamp(*value, 0.0, 1000000.0);
}

// The lower limit of 0.1 keeps the time usable as the divisor in the tasklist priority.
std::optional<double> TasklistDefaultTime(const std::string& text) {
  const std::optional<double> value = NumberOf(text);
  if (!value) return std::nullopt;
  return std::clamp(*value, 0.1, 1000.0);
}

// Negative values become 0 and large ones stop at 10000, so "-3" gives 0 and "25000" gives 10000.
std::optional<double> TasklistDefaultValue(const std::string& text) {
  const std::optional<double> value = NumberOf(text);
  if (!value) return std::nullopt;
  return *value >= 0 ? std::min(*value, 10000.0) : 0.0;
}

}  // namespace qv

namespace qv {

// Null when the phonetic source registry is absent or is not a twin registry.
TTwinRegistries* PhoneticPairOf(TDatabase& db) {
  auto* source = dynamic_cast<TOneTwinRegistry*>(db.GetRegistry(rkPhoneticSource));
  return source ? source->Pair() : nullptr;
}

// Finds the lowest live member number other than the given one, or 0 if there is none. Members
// count from 1, so a given 0 excludes nobody.
std::int32_t FirstOtherLiveMember(TRegistry& registry, std::int32_t given) {
  for (std::int32_t n = 1; n <= registry.GetMemberCount(); ++n)
    if (n != given && !registry.IsDeleted(n)) return n;
  return 0;
}

}  // namespace qv
